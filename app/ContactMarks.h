#pragma once

#include <vector>

#include <orbilon/model/World.h>

namespace orbilon {

class Painter;

// The contact view: at each contact point a dot, its normal at a fixed
// length and, where the contact pushes, an arrow that grows with the force.
class ContactMarks {
public:
    static void draw(Painter& painter, const std::vector<World::ContactView>& contacts);
};

}  // namespace orbilon
