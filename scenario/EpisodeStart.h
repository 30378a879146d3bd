#pragma once

#include <memory>
#include <vector>

#include <orbilon/math/Vector2.h>
#include <orbilon/scenario/Controller.h>
#include <orbilon/scenario/SceneFile.h>

namespace orbilon {

class Agent;
class EpisodeRandom;
class World;

// Where the bodies of an episode begin: a scene with one agent, then, when
// drawn, each free body moved by a shift and the agent put at a pose. The
// moves are made on the built world, as a drag would make them, so that a
// start without moves is the scene itself, bit for bit.
class EpisodeStart {
public:
    static constexpr double maxShift = 0.2;  // how far a drawn start moves each free body, at most
    static constexpr int shiftAttempts = 64;
    static constexpr int placementAttempts = 10000;

    // Throws std::invalid_argument unless the scene holds exactly one agent.
    explicit EpisodeStart(SceneFile scene);

    // The scene varied from `random`: for each free disc in turn, then each
    // capsule, shifts ((2 u2 - 1) 0.2, (2 u1 - 1) 0.2) until one is at most 0.2
    // long and keeps the body inside the box and apart from the others (64
    // tries, else it stays); then the agent's midpoint (W u2, H u1) and
    // heading 2 pi u3 until both its discs fit (10000 tries, else the scene's
    // pose). u1, u2, u3 are the generator's numbers in the order drawn: each
    // y before its x.
    static EpisodeStart shifted(SceneFile scene, EpisodeRandom& random);

    const SceneFile& scene() const { return sceneFile; }

    // Builds the start into `world`, which holds no bodies yet; the agent
    // decides with `controller`, its discs (and eyes) facing along its
    // angle from the first step on. Returns the agent.
    Agent& build(World& world, std::unique_ptr<Controller> controller) const;

private:
    SceneFile sceneFile;
    std::vector<Vector2> shifts;  // each free body's, in the world's order; empty: none
    bool placeAgent = false;
    Vector2 agentMidpoint;
    double agentAngle = 0.0;
};

}  // namespace orbilon
