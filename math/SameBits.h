#pragma once

// Internal to the library: not installed, not part of its interface.

#include <cstdint>
#include <cstring>

#include <orbilon/math/Vector2.h>

namespace orbilon {

// Whether two doubles are the same number to the bit: unlike ==, tells -0
// from 0 (and a NaN equals itself).
inline bool sameBits(double a, double b) {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

inline bool sameBits(const Vector2& a, const Vector2& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y);
}

}  // namespace orbilon
