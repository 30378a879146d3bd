#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <orbilon/model/StateBuffer.h>
#include <orbilon/model/World.h>

namespace orbilon {

// A world's saved state as the bits of its numbers: equal vectors mean
// bit-identical states, and a failing comparison shows where they part.
inline std::vector<std::uint64_t> stateBits(const World& world) {
    StateBuffer state;
    world.saveState(state);
    std::vector<std::uint64_t> out(state.size());
    std::memcpy(out.data(), state.numbers().data(), out.size() * sizeof(double));
    return out;
}

}  // namespace orbilon
