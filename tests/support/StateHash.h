#pragma once

#include <cstdint>

class Body;
class OrbilonWorld;

// FNV-1a over the exact bits of simulation state: equal hashes mean
// bit-identical states (short of a collision).
class StateHash {
public:
    void add(double value);
    void add(const Body& body);
    // Every body of the scene, the agent's discs included.
    void add(OrbilonWorld& world);
    std::uint64_t value() const { return hash; }

private:
    std::uint64_t hash = 14695981039346656037ull;
};
