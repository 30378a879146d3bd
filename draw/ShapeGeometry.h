#pragma once

#include <vector>

#include <orbilon/math/Vector2.h>

namespace orbilon {

class Painter;

// The device points of the shapes that every painter draws alike, from the
// painter's transform with its truncation toward zero. Painters only stroke
// and fill what they are given, so that all of them draw the same pixels.
class ShapeGeometry {
public:
    struct Point {
        int x;
        int y;
        bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    };
    struct Segment {
        Point from;
        Point to;
    };

    // Up to this many pixels per unit (the window's opening size, the
    // capture) the capsule is the classic 12-point polygon. Above it each
    // half circle gets the fewest points whose chords fall at most
    // largestChordError pixels inside the arc: a chord spanning the angle a
    // on a radius of R pixels falls R (1 - cos(a / 2)) inside it. Never
    // fewer than the classic 6 points, never more than mostPointsPerEnd.
    static constexpr float largestFacetedScale = 100.0f;
    static constexpr double largestChordError = 0.25;
    // A half circle of 256 points keeps the chord error under a quarter
    // pixel up to a radius of about 13000 pixels.
    static constexpr int mostPointsPerEnd = 256;

    // The closed outline of a capsule: the half circle around the end at
    // +halfLength along `angle`, from angle - 90 degrees to angle + 90, then
    // the one around the other end, from angle + 90 to angle + 270. The
    // straight sides are the closing edges. Replaces the content of `points`.
    static void capsule(const Painter& painter, float x, float y, float halfLength, float radius,
                        float angle, std::vector<Point>& points);
    // Points on each half circle of a capsule of `radius` world units drawn by
    // `painter`, both ends of the arc included.
    static int capsulePointsPerEnd(const Painter& painter, float radius);

    // The shaft, then the barbs turned by +22.5 and -22.5 degrees.
    struct Arrow {
        Segment shaft;
        Segment barbs[2];
    };
    static Arrow arrow(const Painter& painter, float x1, float y1, float x2, float y2);
    // The arrow along 1.5 times `vector` from `origin`.
    static Arrow vector(const Painter& painter, const Vector2& origin, const Vector2& vector);

    // The torque mark in drawing order: the radius marking its start, the
    // spiral's segments and the two strokes of its head. Empty for a torque
    // too small to show. Replaces the content of `segments`.
    static void torque(const Painter& painter, const Vector2& centre, double angle, double torque,
                       std::vector<Segment>& segments);
};

}  // namespace orbilon
