#pragma once

#include <cmath>

namespace orbilon {

// Two doubles, x then y: positions, velocities, forces, normals and offsets.
struct Vector2 {
    double x = 0.0;
    double y = 0.0;

    Vector2() = default;
    Vector2(double x_, double y_) : x(x_), y(y_) {}

    Vector2 operator+(const Vector2& o) const { return Vector2(x + o.x, y + o.y); }
    Vector2 operator-(const Vector2& o) const { return Vector2(x - o.x, y - o.y); }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 operator*(double k) const { return Vector2(x * k, y * k); }
    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }

    double dot(const Vector2& o) const { return x * o.x + y * o.y; }
    // Scalar cross product a.x * b.y - a.y * b.x.
    double cross(const Vector2& o) const { return x * o.y - y * o.x; }
    // Overflow-safe: never squares the larger component. Inline: the pair
    // tests and the eyes' sightings call it for every body.
    double length() const {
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
};

inline Vector2 operator*(double k, const Vector2& v) { return Vector2(v.x * k, v.y * k); }

// `v` turned counter-clockwise by `angle` radians.
Vector2 rotated(const Vector2& v, double angle);

}  // namespace orbilon
