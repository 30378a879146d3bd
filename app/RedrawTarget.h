#pragma once

#include <functional>

namespace orbilon {

// What the simulation thread needs of the window: a redraw of the picture,
// carried out where drawing is allowed (the GUI thread), then `done`.
class RedrawTarget {
public:
    virtual ~RedrawTarget();

    // Returns at once; the redraw and `done` follow later.
    virtual void redrawLater(std::function<void()> done) = 0;
};

}  // namespace orbilon
