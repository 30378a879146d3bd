// Builds the scene, steps it and prints the agent's pose. The program has
// its own World, Body and Vector2 beside the library's, as a program that
// uses another engine too would.
#include <cstdio>
#include <memory>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

struct Vector2 {
    float x, y;
};
struct Body {
    Vector2 position;
};
struct World {
    Body bodies[2];
};

int main() {
    orbilon::OrbilonWorld world(std::make_unique<orbilon::RandomWalkController>(
        orbilon::Agent::inputCount, orbilon::Agent::outputCount, 1u));
    for (int i = 0; i < 1000; ++i) world.step();
    const orbilon::Agent& agent = world.agent();

    World mine{};
    mine.bodies[0].position = Vector2{static_cast<float>(agent.position.x), 0.0f};
    if (mine.bodies[0].position.x != static_cast<float>(agent.position.x)) return 1;

    std::printf("agent pose: x %.17g y %.17g angle %.17g\n", agent.position.x, agent.position.y,
                agent.angle);
    return 0;
}
