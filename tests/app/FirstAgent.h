#pragma once

#include <orbilon/model/Body.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>

namespace orbilon {

// The first agent among the world's bodies, as the window's views find it;
// null when there is none.
inline Agent* firstAgent(const World& world) {
    for (const auto& body : world.bodies()) {
        if (auto* agent = dynamic_cast<Agent*>(body.get())) return agent;
    }
    return nullptr;
}

}  // namespace orbilon
