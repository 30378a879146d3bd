/*
 * Builds small worlds for tests: four walls in the constructor, then discs and capsules on
 * request. The free functions create a body in any world, and the BoxWorld members call them and
 * also note the pointer in a list.
 */
#include "support/BoxWorld.h"

#include <algorithm>
#include <memory>

#include <orbilon/model/BorderBody.h>

namespace orbilon {

BoxWorld::BoxWorld() {
    // A wall is given by a point on it and a normal pointing into the box, so the lower left
    // corner serves both the left and the bottom wall.
    addBody(std::make_unique<BorderBody>(0.0, 0.0, 1.0, 0.0, "left border"));
    addBody(std::make_unique<BorderBody>(width, 0.0, -1.0, 0.0, "right border"));
    addBody(std::make_unique<BorderBody>(0.0, 0.0, 0.0, 1.0, "bottom border"));
    addBody(std::make_unique<BorderBody>(0.0, height, 0.0, -1.0, "upper border"));
}

DiscBody* addDisc(World& world, double radius, double x, double y) {
    return static_cast<DiscBody*>(world.addBody(
        std::make_unique<DiscBody>(radius, x, y, "", 0, 0.0, 1.0, blackColour, whiteColour)));
}

CapsuleBody* addCapsule(World& world, double halfLength, double radius, double x, double y,
                        double angle) {
    return static_cast<CapsuleBody*>(world.addBody(std::make_unique<CapsuleBody>(
        halfLength, radius, x, y, angle, "", 3, 3, 1.0, blackColour, whiteColour)));
}

DiscBody* BoxWorld::addDisc(double radius, double x, double y) {
    // The qualification is needed: inside the class the plain name finds the member, which hides
    // the free function.
    DiscBody* disc = orbilon::addDisc(*this, radius, x, y);
    discs.push_back(disc);
    return disc;
}

CapsuleBody* BoxWorld::addCapsule(double halfLength, double radius, double x, double y,
                                  double angle) {
    CapsuleBody* capsule = orbilon::addCapsule(*this, halfLength, radius, x, y, angle);
    capsules.push_back(capsule);
    return capsule;
}

double BoxWorld::penetration(const DiscBody& d) {
    const Vector2& c = d.position;
    // Distance to the nearest wall minus the radius, negated. A disc of radius 0.5 at (0.3, 2)
    // gives -(0.3 - 0.5) = 0.2; at (3, 2) it gives -(2 - 0.5) = -1.5.
    return -(std::min({c.x, width - c.x, c.y, height - c.y}) - d.radius);
}

}  // namespace orbilon
