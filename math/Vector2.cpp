#include "math/Vector2.h"

#include <cmath>

double Vector2::length() const {
    const double a = std::fabs(x);
    const double b = std::fabs(y);
    if (a > b) {
        const double q = b / a;
        return a * std::sqrt(q * q + 1.0);
    }
    if (b == 0.0) return 0.0;
    const double q = a / b;
    return b * std::sqrt(q * q + 1.0);
}

Vector2 rotated(const Vector2& v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}
