#pragma once

#include <string>

namespace orbilon {

// What Scene > Open scene… and Open controller… change: the scene and the
// controller every world is built with from now on.
class SceneSource {
public:
    virtual ~SceneSource();

    // Each throws std::exception saying what is wrong (for a file: its name,
    // the line and the problem), keeping what it had; on success the caller
    // rebuilds the world.
    virtual void openScene(const std::string& path) = 0;
    virtual void openController(const std::string& path) = 0;
};

}  // namespace orbilon
