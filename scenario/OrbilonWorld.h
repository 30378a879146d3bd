#pragma once

#include <memory>

#include <orbilon/scenario/Controller.h>
#include <orbilon/scenario/SceneFile.h>
#include <orbilon/model/World.h>

namespace orbilon {

class Agent;

// The program's scene: a closed 6 x 4 box, the agent, six free discs and a
// capsule, added in that order (which is the order of every per-body phase
// and of drawing).
class OrbilonWorld : public World {
public:
    // The agent decides with a clock-seeded random walk.
    OrbilonWorld();
    // The agent decides with `controller`; null means the clock-seeded walk.
    explicit OrbilonWorld(std::unique_ptr<Controller> controller);
    ~OrbilonWorld() override;

    static constexpr std::size_t agentIndex = 4;
    // The free space inside the walls: 0 <= x <= width, 0 <= y <= height.
    static constexpr double width = 6.0;
    static constexpr double height = 4.0;

    // The scene's numbers; scenes/orbilon.txt holds the same.
    static SceneFile scene();

    Agent& agent();
    const Agent& agent() const;
};

}  // namespace orbilon
