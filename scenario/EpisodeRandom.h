#pragma once

#include <cstdint>
#include <random>

namespace orbilon {

// The generator an episode's start is drawn from: a std::mt19937_64, whose
// numbers are the same on every platform, and uniform numbers made of the
// top 53 bits of one draw each.
class EpisodeRandom {
public:
    void seed(std::uint64_t value);
    // Seeds from the system when never seeded.
    void seedIfUnseeded();
    bool seeded() const { return isSeeded; }

    std::uint64_t next() { return generator(); }
    // (next() >> 11) * 2^-53, in [0, 1).
    double uniform();
    // low + (high - low) * uniform().
    double uniform(double low, double high);

private:
    std::mt19937_64 generator;
    bool isSeeded = false;
};

}  // namespace orbilon
