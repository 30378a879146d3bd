#pragma once

#include <cstdint>

namespace orbilon {

class Body;
class World;

// FNV-1a over the exact bits of simulation state: equal hashes mean
// bit-identical states (short of a collision).
class StateHash {
public:
    void add(double value);
    void add(const Body& body);
    // Every body of the world, then each agent's discs and commands.
    void add(const World& world);
    // Each agent's eye cells, which nothing in add(world) depends on when the
    // agent's controller ignores its inputs.
    void addEyes(const World& world);
    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};

}  // namespace orbilon
