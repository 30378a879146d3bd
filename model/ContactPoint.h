#pragma once

// Internal to the library: not installed, not part of its interface.

#include <orbilon/math/Vector2.h>
#include <orbilon/model/Body.h>

namespace orbilon {

// One body's side of a contact, a plain value kept inside its pair. A part's
// point (a body with a parent) is handed to the parent: its arm is shifted,
// never rotated, to the parent's centre, and the parent takes the force.
class ContactPoint {
public:
    static constexpr int singleCell = 0;  // reports to `cell`
    static constexpr int cellSpan = 1;    // reports to the cells from `cell` to `endCell`
    static constexpr int noCell = -1;

    ContactPoint() = default;
    // Single-cell form. Inline, as is the whole point: every pair test of
    // every step makes them.
    ContactPoint(Body& body, int sign, const Vector2& arm, const Vector2& normal, int cell)
        : ContactPoint(body, sign, arm, normal, singleCell, cell, noCell) {}
    // Cell-span form.
    ContactPoint(Body& body, int sign, const Vector2& arm, const Vector2& normal, int cell,
                 int endCell)
        : ContactPoint(body, sign, arm, normal, cellSpan, cell, endCell) {}

    int sign = 1;
    int kind = singleCell;
    Vector2 arm;
    Vector2 normal;
    double lever = 0.0;
    int cell = noCell;
    int endCell = noCell;  // noCell in a single-cell point
    Body* owner = nullptr;
    Body* body = nullptr;
    double force = 0.0;
    int row = 0;
    // The owner's next point, as a point number of its list (-1 for none);
    // kept by the list.
    int nextOfOwner = -1;

private:
    ContactPoint(Body& body_, int sign_, const Vector2& arm_, const Vector2& normal_, int kind_,
                 int cell_, int endCell_)
        : sign(sign_),
          kind(kind_),
          arm(arm_),
          normal(normal_),
          cell(cell_),
          endCell(endCell_),
          owner(&body_),
          body(&body_) {
        if (body_.parent() != nullptr) {
            arm.x = (body_.position.x - body_.parent()->position.x) + arm.x;
            arm.y = (body_.position.y - body_.parent()->position.y) + arm.y;
            owner = body_.parent();
        }
        lever = arm.x * normal.y - arm.y * normal.x;
    }
};

}  // namespace orbilon
