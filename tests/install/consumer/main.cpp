// Builds the scene, steps it and prints the agent's pose. The program has
// its own World, Body and Vector2 beside the library's, as a program that
// uses another engine too would.
#include <cstdio>
#include <memory>

#include <orbilon/model/DiscBody.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/ExternalController.h>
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

    // Driven from outside: straight ahead (up the box), then held by a grab.
    orbilon::OrbilonWorld driven(std::make_unique<orbilon::ExternalController>(
        orbilon::Agent::inputCount, orbilon::Agent::outputCount));
    const float forward[orbilon::Agent::outputCount] = {1, 0, 1, 0, 1};
    driven.agent().act(forward);
    for (int i = 0; i < 50; ++i) driven.step();
    if (!(driven.agent().position.y > 2.0)) return 1;
    const orbilon::DiscBody& disc = driven.agent().rightDisc();
    if (!driven.grabAt(static_cast<float>(disc.position.x), static_cast<float>(disc.position.y)))
        return 1;
    driven.releaseGrab();

    std::printf("agent pose: x %.17g y %.17g angle %.17g\n", agent.position.x, agent.position.y,
                agent.angle);
    return 0;
}
