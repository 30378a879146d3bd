/*
 * Rotates a vector with the usual matrix, taking cosine and sine just once.
 */
#include <orbilon/math/Vector2.h>

#include <cmath>

namespace orbilon {

Vector2 rotated(const Vector2& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

}  // namespace orbilon
