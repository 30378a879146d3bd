#include <orbilon/model/ContactGeometry.h>

#include <cmath>

#include <orbilon/math/Angles.h>

namespace orbilon {

namespace {
constexpr double coincidentCentres = 1e-6;
}  // namespace

double ContactGeometry::chordOverlap(double gap, double radius, double distance) {
    if (gap >= 0.0) return 0.0;
    const double f = radius * radius - distance * distance;
    return f > 0.0 ? -(std::sqrt(f) * gap) : 0.0;
}

// At distance 0 both forms give radius squared.
double ContactGeometry::wallOverlap(double gap, double radius, double distance) {
    if (distance >= 0.0) return chordOverlap(gap, radius, distance);
    return radius * radius - 2.0 * radius * distance;
}

double ContactGeometry::lensOverlap(double gap, double distance, double radius1, double radius2) {
    if (gap >= 0.0) return 0.0;
    if (distance <= coincidentCentres) return radius2 * radius1 * pi;
    // The fourth factor is -gap, which equals the third.
    const double f = (radius1 - (distance + radius2)) * (radius2 - distance - radius1) *
                     (radius2 + radius1 - distance) * (-gap);
    // f <= 0 with a negative gap: one circle lies inside the other.
    return f > 0.0 ? -(std::sqrt(f) * gap) / (2.0 * distance) : radius2 * radius1 * pi;
}

}  // namespace orbilon
