#include "support/StateHash.h"

#include <cstring>

#include "model/DiscBody.h"
#include "scenario/Agent.h"
#include "scenario/OrbilonWorld.h"

void StateHash::add(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        hash ^= (bits >> (8 * i)) & 0xffu;
        hash *= 1099511628211ull;
    }
}

void StateHash::add(const Body& body) {
    add(body.position.x);
    add(body.position.y);
    add(body.angle);
    add(body.velocity.x);
    add(body.velocity.y);
    add(body.angularVelocity);
    for (double cell : body.sensors) add(cell);
}

void StateHash::add(OrbilonWorld& world) {
    for (const auto& body : world.bodies) add(*body);
    Agent& agent = world.agent();
    add(agent.leftDisc());
    add(agent.rightDisc());
    add(agent.restLength);
    add(agent.driveForce[0]);
    add(agent.driveForce[1]);
}
