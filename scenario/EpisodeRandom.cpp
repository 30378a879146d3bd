/*
 * Seeds a 64-bit Mersenne Twister and turns its draws into uniform doubles.
 */
#include <orbilon/scenario/EpisodeRandom.h>

namespace orbilon {

void EpisodeRandom::seed(std::uint64_t value) {
    generator.seed(value);
    isSeeded = true;
}

void EpisodeRandom::seedIfUnseeded() {
    if (isSeeded) return;
    std::random_device device;
    seed((static_cast<std::uint64_t>(device()) << 32) ^ device());
}

// The 53 bits left fit a double exactly, so nothing rounds up to 1.
double EpisodeRandom::uniform() { return static_cast<double>(generator() >> 11) * 0x1.0p-53; }

double EpisodeRandom::uniform(double low, double high) { return low + (high - low) * uniform(); }

}  // namespace orbilon
