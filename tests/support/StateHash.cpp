/*
 * Folds simulation state into one running 64-bit hash, one double at a time. The world and body
 * overloads all funnel into add(double). Nothing resets the hash between calls, so call order and
 * body order both shape the result.
 */
#include "support/StateHash.h"

#include <cstring>

#include <orbilon/model/DiscBody.h>
#include <orbilon/model/EyeBody.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/model/World.h>

namespace orbilon {

void StateHash::add(double value) {
    std::uint64_t bits = 0;
    // Copies the raw bits, so 0.0 and -0.0 hash differently although they compare equal.
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        // Shifting takes the lowest byte first whatever the machine's byte order.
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
    for (double cell : body.sensors()) add(cell);
}

void StateHash::add(const World& world) {
    for (const auto& body : world.bodies()) add(*body);
    for (const auto& body : world.bodies()) {
        const auto* agent = dynamic_cast<const Agent*>(body.get());
        if (agent == nullptr) continue;
        add(agent->leftDisc());
        add(agent->rightDisc());
        add(agent->restLength());
        add(agent->driveForce(0));
        add(agent->driveForce(1));
    }
}

void StateHash::addEyes(const World& world) {
    for (const auto& body : world.bodies()) {
        const auto* agent = dynamic_cast<const Agent*>(body.get());
        if (agent == nullptr) continue;
        // Only the sensor cells go in, left eye first; eye positions are left out.
        for (const EyeBody* eye : {&agent->leftEye(), &agent->rightEye()}) {
            for (double cell : eye->sensors()) add(cell);
        }
    }
}

}  // namespace orbilon
