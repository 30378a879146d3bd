#pragma once

// Overlap measures shared by the pair tests.
class ContactGeometry {
public:
    // A circle of `radius` whose centre is `distance` from a straight edge,
    // gap = distance - radius: depth times half the chord the edge cuts off.
    static double chordOverlap(double gap, double radius, double distance);
    // Two circles whose centres are `distance` apart, gap = distance - r1 - r2.
    static double lensOverlap(double gap, double distance, double radius1, double radius2);
};
