/*
 * Settles, for one body's side of a contact, which body takes the force and the lever about that
 * body's centre, both fixed from the positions at construction.
 */
#include <orbilon/model/ContactPoint.h>
#include <orbilon/model/ContactList.h>

#include <orbilon/model/Body.h>

namespace orbilon {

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
      cell(cell_),
      endCell(endCell_),
      owner(&body_),
      body(&body_) {
    // Only one level is climbed, and `body` still names the part itself.
    if (body_.parent() != nullptr) {
        arm.x = (body_.position.x - body_.parent()->position.x) + arm.x;
        arm.y = (body_.position.y - body_.parent()->position.y) + arm.y;
        owner = body_.parent();
    }
    // Must follow the shift, so the lever is about the owner's centre: arm (2, 1) with normal (0,
    // 1) gives 2. `sign` is not applied here.
    lever = arm.x * normal.y - arm.y * normal.x;
}

}  // namespace orbilon
