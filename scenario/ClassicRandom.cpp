/*
 * Steps a 32-bit state that wraps modulo 2^32 and returns its bits 16 to 30.
 */
#include <orbilon/scenario/ClassicRandom.h>

namespace orbilon {

ClassicRandom::ClassicRandom(std::uint32_t seed_) : state(seed_) {}

void ClassicRandom::seed(std::uint32_t seed_) { state = seed_; }

int ClassicRandom::next() {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state / 65536u) % 32768u);
}

}  // namespace orbilon
