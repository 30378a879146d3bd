#pragma once

// Internal to the library: not installed, not part of its interface.

#include <cmath>

namespace orbilon {

// Angle constants of the model, as the doubles the physics uses.
inline constexpr double pi = 3.141592653589793;
inline constexpr double quarterTurn = 1.5707963267948966;
inline constexpr double threeQuarterTurns = 4.71238898038469;
inline constexpr double fullTurn = 6.283185307179586;
inline constexpr double inverseFullTurn = 0.15915494309189535;

// The sine and cosine of `angle` in one call: glibc's sincos gives the same
// bits as its sin and cos.
inline void sineAndCosine(double angle, double& sine, double& cosine) {
    ::sincos(angle, &sine, &cosine);
}

// How far `direction` lies counter-clockwise from `start`, in turns within
// [0, 1): where a ring of sensor cells starting at `start` is hit.
inline double turnFraction(double direction, double start) {
    double t = (direction - start) * inverseFullTurn;
    while (t < 0.0) t += 1.0;
    while (t >= 1.0) t -= 1.0;
    return t;
}

}  // namespace orbilon
