#pragma once

#include <vector>

#include <orbilon/math/Vector2.h>

namespace orbilon {

class Painter;

// The contact view: at each contact point a dot, its normal at a fixed
// length and, where the contact pushes, an arrow that grows with the force.
class ContactMarks {
public:
    struct Mark {
        Vector2 point;
        Vector2 normal;
        double force;
    };

    static void draw(Painter& painter, const std::vector<Mark>& marks);
};

}  // namespace orbilon
