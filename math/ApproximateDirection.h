#pragma once

// Internal to the library: not installed, not part of its interface.

#include <cmath>

namespace orbilon {

// The direction of (x, y) as std::atan2(y, x) gives it, to within
// maxDirectionError radians, at a fraction of the cost: for deciding what the
// library's arc tangent would decide wherever the answer is not that close to
// a boundary. False, and nothing written, for a direction it does not give:
// both coordinates zero, or not finite.
inline constexpr double maxDirectionError = 1.0e-9;

inline bool approximateDirection(double y, double x, double& direction) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    if (!(ax + ay > 0.0 && ax + ay < HUGE_VAL)) return false;
    // The angle from the nearer axis, atan(z) for z in [0, 1]; above tan(π/8)
    // it is π/4 plus the arc tangent of a number below tan(π/8) in size.
    const bool steep = ay > ax;
    double z = steep ? ax / ay : ay / ax;
    double base = 0.0;
    if (z > 0.41421356237309503) {
        z = (z - 1.0) / (z + 1.0);
        base = 0.7853981633974483;
    }
    // atan(u) / u as a polynomial in u squared on [0, tan²(π/8)], good to
    // about 2.4e-10 in the angle.
    const double s = z * z;
    const double p = 0.9999999993920999 +
                     s * (-0.3333330749342955 +
                          s * (0.19998210797561924 +
                               s * (-0.14239982918693073 +
                                    s * (0.10572814475410298 + s * -0.06033241700976703))));
    double a = base + z * p;
    if (steep) a = 1.5707963267948966 - a;
    if (x < 0.0) a = 3.141592653589793 - a;
    direction = std::signbit(y) ? -a : a;
    return true;
}

}  // namespace orbilon
