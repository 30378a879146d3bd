// Builds the scene, steps it and prints the agent's pose.
#include <cstdio>
#include <memory>

#include "scenario/Agent.h"
#include "scenario/OrbilonWorld.h"
#include "scenario/RandomWalkController.h"

int main() {
    OrbilonWorld world(std::make_unique<RandomWalkController>(Agent::inputCount,
                                                              Agent::outputCount, 1u));
    for (int i = 0; i < 1000; ++i) world.step();
    const Agent& agent = world.agent();
    std::printf("agent pose: x %.17g y %.17g angle %.17g\n", agent.position.x, agent.position.y,
                agent.angle);
    return 0;
}
