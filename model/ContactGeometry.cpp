#include "model/ContactGeometry.h"

#include <cmath>

#include "math/Angles.h"

namespace {
constexpr double coincidentCentres = 1e-6;
}  // namespace

double ContactGeometry::chordOverlap(double gap, double radius, double distance) {
    if (gap >= 0.0) return 0.0;
    const double f = radius * radius - distance * distance;
    return f > 0.0 ? -(std::sqrt(f) * gap) : 0.0;
}

double ContactGeometry::lensOverlap(double gap, double distance, double radius1, double radius2) {
    if (gap >= 0.0) return 0.0;
    if (distance <= coincidentCentres) return radius2 * radius1 * pi;
    // The fourth factor is -gap, which equals the third.
    const double f = (radius1 - (distance + radius2)) * (radius2 - distance - radius1) *
                     (radius2 + radius1 - distance) * (-gap);
    return f > 0.0 ? -(std::sqrt(f) * gap) / (2.0 * distance) : 0.0;
}
