/*
 * Sets the generator's whole state from a seed, at construction or later.
 */
#include <orbilon/scenario/ClassicRandom.h>

namespace orbilon {

ClassicRandom::ClassicRandom(std::uint32_t seed_) : state(seed_) {}

void ClassicRandom::seed(std::uint32_t seed_) { state = seed_; }

}  // namespace orbilon
