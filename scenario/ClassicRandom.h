#pragma once

#include <cstdint>

namespace orbilon {

// The linear congruential generator of the C standard's example rand():
// 15-bit values, 0 to 32767. Kept per owner so that runs with the same seed
// repeat exactly, whatever else in the process draws random numbers.
class ClassicRandom {
public:
    static constexpr int maxValue = 32767;

    explicit ClassicRandom(std::uint32_t seed = 1);

    void seed(std::uint32_t seed);
    int next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state / 65536u) % 32768u);
    }
    // The whole state: seed(current()) continues the sequence from here.
    std::uint32_t current() const { return state; }

private:
    std::uint32_t state;
};

}  // namespace orbilon
