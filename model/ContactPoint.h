#pragma once

// Internal to the library: not installed, not part of its interface.

#include <orbilon/math/Vector2.h>

namespace orbilon {

class Body;

// One body's side of a contact, a plain value kept inside its pair. A part's
// point (a body with a parent) is handed to the parent: its arm is shifted,
// never rotated, to the parent's centre, and the parent takes the force.
class ContactPoint {
public:
    static constexpr int singleCell = 0;  // reports to `cell`
    static constexpr int cellSpan = 1;    // reports to the cells from `cell` to `endCell`
    static constexpr int noCell = -1;

    ContactPoint() = default;
    // Single-cell form.
    ContactPoint(Body& body, int sign, const Vector2& arm, const Vector2& normal, int cell);
    // Cell-span form.
    ContactPoint(Body& body, int sign, const Vector2& arm, const Vector2& normal, int cell,
                 int endCell);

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
    ContactPoint(Body& body, int sign, const Vector2& arm, const Vector2& normal, int kind,
                 int cell, int endCell);
};

}  // namespace orbilon
