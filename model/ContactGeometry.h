#pragma once

// Internal to the library: not installed, not part of its interface.

namespace orbilon {

// Overlap measures shared by the pair tests.
class ContactGeometry {
public:
    // A circle of `radius` whose centre is `distance` from a straight edge,
    // gap = distance - radius: depth times half the chord the edge cuts off.
    static double chordOverlap(double gap, double radius, double distance);
    // The same against a wall, which is a solid half-plane: once the centre
    // is behind the line (distance < 0) the overlap goes on growing with the
    // depth, so a body pushed through a wall is pushed back out.
    static double wallOverlap(double gap, double radius, double distance);
    // Two circles whose centres are `distance` apart, gap = distance - r1 - r2.
    // One wholly inside the other counts as coincident centres would.
    static double lensOverlap(double gap, double distance, double radius1, double radius2);
};

}  // namespace orbilon
