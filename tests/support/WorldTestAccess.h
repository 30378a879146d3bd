#pragma once

#include <orbilon/model/Body.h>
#include <orbilon/model/World.h>

namespace orbilon {

// A grab set up with an exact offset, which a grab through a point in single
// precision cannot give.
struct WorldTestAccess {
    static void hold(World& world, Body& body, const Vector2& offset) {
        world.held = &body;
        world.heldOffset = offset;
    }
};

}  // namespace orbilon
