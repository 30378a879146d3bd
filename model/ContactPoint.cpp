#include "model/ContactPoint.h"

#include <new>

#include "model/Body.h"

ContactPoint* ContactPoint::make(Body& body, int sign, const Vector2& arm, const Vector2& normal,
                                 int cell) {
    return make(body, sign, arm, normal, singleCell, cell, noCell);
}

ContactPoint* ContactPoint::make(Body& body, int sign, const Vector2& arm, const Vector2& normal,
                                 int cell, int endCell) {
    return make(body, sign, arm, normal, cellSpan, cell, endCell);
}

ContactPoint* ContactPoint::make(Body& body, int sign, const Vector2& arm, const Vector2& normal,
                                 int kind, int cell, int endCell) {
    void* place = spareStorage(body);
    if (place == nullptr) return new ContactPoint(body, sign, arm, normal, kind, cell, endCell);
    return new (place) ContactPoint(body, sign, arm, normal, kind, cell, endCell);
}

// The new point is made in place of the old, so the storage is still freed
// as a point's when its owner lets go of it.
void* ContactPoint::spareStorage(Body& body) {
    Body& owner = body.parent != nullptr ? *body.parent : body;
    auto& spares = owner.spareContactPoints;
    if (spares.empty()) return nullptr;
    ContactPoint* old = spares.back().release();
    spares.pop_back();
    old->~ContactPoint();
    return old;
}

ContactPoint::ContactPoint(Body& body_, int sign_, const Vector2& arm_, const Vector2& normal_,
                           int cell_)
    : ContactPoint(body_, sign_, arm_, normal_, singleCell, cell_, noCell) {}

ContactPoint::ContactPoint(Body& body_, int sign_, const Vector2& arm_, const Vector2& normal_,
                           int cell_, int endCell_)
    : ContactPoint(body_, sign_, arm_, normal_, cellSpan, cell_, endCell_) {}

ContactPoint::ContactPoint(Body& body_, int sign_, const Vector2& arm_, const Vector2& normal_,
                           int kind_, int cell_, int endCell_)
    : sign(sign_),
      kind(kind_),
      arm(arm_),
      normal(normal_),
      lever(0.0),
      cell(cell_),
      endCell(endCell_),
      owner(&body_),
      body(&body_),
      force(0.0),
      row(0) {
    fileWithOwner();
}

ContactPoint::~ContactPoint() = default;

// A part's point is handed to its parent: the arm is shifted (never rotated)
// to the parent's centre.
void ContactPoint::fileWithOwner() {
    if (body->parent != nullptr) {
        arm.x = (body->position.x - body->parent->position.x) + arm.x;
        arm.y = (body->position.y - body->parent->position.y) + arm.y;
        owner = body->parent;
    }
    lever = arm.x * normal.y - arm.y * normal.x;
    owner->contactPoints.emplace_back(this);
}
