/*
 * Turns capsules, arrows, vectors and torque marks from world coordinates into whole-pixel points
 * and line segments, using a painter's transform but drawing nothing. A capsule outline is built
 * from offsets for one half circle, which are mirrored for the other end. A vector is a lengthened
 * arrow, and a torque is a shrinking spiral with a head. The methods that fill a caller's list
 * empty it first, so the list can be reused from shape to shape. Coordinates are truncated to
 * pixels, so the choice of single or double precision at each step can move a point by a pixel.
 */
#include <orbilon/draw/ShapeGeometry.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <orbilon/draw/Painter.h>
#include <orbilon/math/Angles.h>

namespace orbilon {

namespace {

// Trigonometric constants of the capsule outline and the arrow barbs, in
// single precision, computed once on first use.
struct Constants {
    float cos36;
    float sin36;
    float cos72;
    float sin72;
    float cosBarb;
    float sinBarb;
    // Length of a drawn vector relative to its value, about 1.5.
    double vectorFactor;
};

const Constants& constants() {
    static const Constants values = {
        std::cos(static_cast<float>(2.0 * pi / 10.0)),
        std::sin(static_cast<float>(2.0 * pi / 10.0)),
        std::cos(static_cast<float>(4.0 * pi / 10.0)),
        std::sin(static_cast<float>(4.0 * pi / 10.0)),
        std::cos(static_cast<float>(pi / 8.0)),
        std::sin(static_cast<float>(pi / 8.0)),
        0.3 / 0.2,
    };
    return values;
}

constexpr int facetedPointsPerEnd = 6;
constexpr float barbLength = 0.08f;
// Single-precision values that the torque arc widens to double.
constexpr float torqueStartRadius = 0.1f;
constexpr float torqueShrinkRate = 0.05f;
constexpr double torqueArcScale = 50.0;
constexpr double torqueArcUnit = 1.2;
constexpr int torqueMaxSegments = 50;
constexpr double torqueStepTime = 0.02;
constexpr double torqueHeadSize = 0.04;

// Offsets are widened to double only when added to the centre: truncating a
// float sum would move points that lie just below a pixel boundary.
struct Offset {
    double x;
    double y;
};
using Offsets = std::array<Offset, ShapeGeometry::mostPointsPerEnd>;

ShapeGeometry::Point device(const Painter& painter, double x, double y) {
    return {painter.deviceX(x), painter.deviceY(y)};
}

// Both half circles from the offsets of the one around the far end.
void addEnds(const Painter& painter, double x, double y, float u, float v, const Offsets& offsets,
             int count, std::vector<ShapeGeometry::Point>& points) {
    // The near end uses the negated offsets in the same order, so the points run once round the
    // outline and the straight sides are the jumps between the two ends.
    points.clear();
    for (int k = 0; k < count; ++k) {
        const Offset& o = offsets[static_cast<std::size_t>(k)];
        points.push_back(device(painter, x + u + o.x, y + v + o.y));
    }
    for (int k = 0; k < count; ++k) {
        const Offset& o = offsets[static_cast<std::size_t>(k)];
        points.push_back(device(painter, x - u - o.x, y - v - o.y));
    }
}

// The classic outline: o0 turned in steps of 36 degrees, in single precision.
void facetedOffsets(float o0x, float o0y, Offsets& offsets) {
    const Constants& c = constants();
    offsets[0] = {o0x, o0y};
    offsets[1] = {c.cos36 * o0x - c.sin36 * o0y, c.sin36 * o0x + c.cos36 * o0y};
    offsets[2] = {c.cos72 * o0x - c.sin72 * o0y, c.sin72 * o0x + c.cos72 * o0y};
    // The angles past 90 degrees reuse the same constants: cos 108 is -cos 72 and sin 108 is sin
    // 72, and likewise 144 goes with 36.
    offsets[3] = {-c.cos72 * o0x - c.sin72 * o0y, c.sin72 * o0x - c.cos72 * o0y};
    offsets[4] = {-c.cos36 * o0x - c.sin36 * o0y, c.sin36 * o0x - c.cos36 * o0y};
    offsets[5] = {-o0x, -o0y};
}

// o0 turned in equal steps to its opposite, in double; the two ends are the
// classic outline's.
void smoothOffsets(float o0x, float o0y, int count, Offsets& offsets) {
    // The caller sends a count of 6 to the faceted outline, so count is larger here and the
    // divisor is not 0. Seven points give steps of 30 degrees.
    const double step = pi / (count - 1);
    const auto last = static_cast<std::size_t>(count - 1);
    offsets[0] = {o0x, o0y};
    for (std::size_t k = 1; k < last; ++k) {
        const double c = std::cos(static_cast<double>(k) * step);
        const double s = std::sin(static_cast<double>(k) * step);
        offsets[k] = {c * o0x - s * o0y, s * o0x + c * o0y};
    }
    // Set directly, because the rounded sine and cosine of pi would not give the exact opposite.
    offsets[last] = {-o0x, -o0y};
}

}  // namespace

// Chooses how many points each half circle gets: the faceted number at small scales, and beyond
// that enough to keep each chord close to its arc, up to mostPointsPerEnd.
int ShapeGeometry::capsulePointsPerEnd(const Painter& painter, float radius) {
    const float scale = painter.pixelsPerUnit();
    // Written as a negation so that a NaN scale also takes the faceted outline.
    if (!(scale > largestFacetedScale)) return facetedPointsPerEnd;
    const double pixels = std::fabs(static_cast<double>(radius) * scale);
    // Past this test the quotient below lies between 0 and 1, so acos gets a valid argument.
    if (!(pixels > largestChordError) || !std::isfinite(pixels)) return facetedPointsPerEnd;
    // A chord spanning the angle a falls inside its arc by pixels * (1 - cos(a/2)).
    const double widest = 2.0 * std::acos(1.0 - largestChordError / pixels);
    // Rounded up so that no chord is wider than allowed: a widest angle of 0.5 gives 6.28, hence 7
    // chords and, before clamping, 8 points.
    const double chords = std::ceil(pi / widest);
    const double fewest = facetedPointsPerEnd - 1;
    // Clamping comes before the conversion to int, since a huge radius can make the widest angle 0
    // and the chord count infinite. The 1 added turns chords into points.
    return static_cast<int>(std::clamp(chords, fewest, mostPointsPerEnd - 1.0)) + 1;
}

void ShapeGeometry::capsule(const Painter& painter, float x, float y, float halfLength, float radius,
                            float angle, std::vector<Point>& points) {
    const float u = halfLength * std::cos(angle);
    const float v = halfLength * std::sin(angle);
    // The first offset is at right angles to the axis. At angle 0 the far end lies at (halfLength,
    // 0) and the offset is (0, -radius); turning it through 180 degrees passes (radius, 0) and
    // ends at (0, radius), the outer side of that end.
    const float o0x = radius * std::sin(angle);
    const float o0y = -radius * std::cos(angle);
    const int count = capsulePointsPerEnd(painter, radius);
    Offsets offsets;
    // The chord count can also come out at the minimum, and then the single-precision outline is
    // used as well.
    if (count == facetedPointsPerEnd) {
        facetedOffsets(o0x, o0y, offsets);
    } else {
        smoothOffsets(o0x, o0y, count, offsets);
    }
    addEnds(painter, x, y, u, v, offsets, count, points);
}

ShapeGeometry::Arrow ShapeGeometry::arrow(const Painter& painter, float x1, float y1, float x2,
                                          float y2) {
    // Points from the tip back to the tail, the direction in which the barbs run.
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    const float len = std::sqrt(dx * dx + dy * dy);
    float bx;
    float by;
    // Barbs are 0.08 long, but half the arrow's length when it is shorter than 0.16. An arrow of
    // length 0 takes this branch too, which avoids dividing by 0 and puts both barbs on the tip.
    if (len < 2.0f * barbLength) {
        bx = dx * 0.5f;
        by = dy * 0.5f;
    } else {
        const float f = barbLength / len;
        bx = dx * f;
        by = dy * f;
    }
    const Constants& c = constants();
    const Point tip = device(painter, x2, y2);
    // The two barbs are the same backward vector turned by 22.5 degrees one way and the other.
    const float upperX = x2 + c.cosBarb * bx - c.sinBarb * by;
    const float upperY = y2 + c.sinBarb * bx + c.cosBarb * by;
    const float lowerX = x2 + c.cosBarb * bx + c.sinBarb * by;
    const float lowerY = y2 - c.sinBarb * bx + c.cosBarb * by;
    return {{device(painter, x1, y1), tip},
            {{tip, device(painter, upperX, upperY)}, {tip, device(painter, lowerX, lowerY)}}};
}

// The sum is formed in double and narrowed only for the arrow. From origin (1, 1), the vector (2,
// 0) ends near (4, 1).
ShapeGeometry::Arrow ShapeGeometry::vector(const Painter& painter, const Vector2& origin,
                                           const Vector2& vector) {
    const double k = constants().vectorFactor;
    return arrow(painter, static_cast<float>(origin.x), static_cast<float>(origin.y),
                 static_cast<float>(origin.x + k * vector.x),
                 static_cast<float>(origin.y + k * vector.y));
}

void ShapeGeometry::torque(const Painter& painter, const Vector2& centre, double angle, double torque,
                           std::vector<Segment>& segments) {
    segments.clear();
    const double t = std::fabs(torque) * torqueArcScale;
    const double turns = t / torqueArcUnit;
    // A torque of magnitude up to about 0.024 gives no segments at all, since 0.024 * 50 / 1.2 is
    // 1.
    if (turns <= 1.0) return;
    const double cx = centre.x;
    const double cy = centre.y;
    const double r0 = torqueStartRadius;
    const double startX = cx + r0 * std::cos(angle);
    const double startY = cy + r0 * std::sin(angle);
    // The marking is a line in single precision; the spiral starts from the
    // same point in double, which may be a pixel away.
    segments.push_back({device(painter, static_cast<float>(cx), static_cast<float>(cy)),
                        device(painter, static_cast<float>(startX), static_cast<float>(startY))});

    // A positive torque winds towards growing angles, a negative one the other way.
    const double d = torque < 0.0 ? -1.0 : 1.0;
    Point p = device(painter, startX, startY);
    double a = angle;
    double r = r0;
    // One segment per step, at most 49. A torque of 0.1 gives turns of about 4.17, so i runs from
    // 1 to 4. As turns is above 1 here, at least one step is made.
    for (int i = 1; i < turns && i < torqueMaxSegments; ++i) {
        // Each step turns 14.4 degrees and shrinks the radius by about 0.001. Both are worked out
        // from i instead of being added up, so rounding errors do not build up. After 49 steps the
        // spiral has made just under two turns and r is still about 0.051.
        a = angle + (d * i) * (4.0 * pi) * torqueStepTime;
        r = r0 - i * static_cast<double>(torqueShrinkRate) * torqueStepTime;
        const Point q = device(painter, cx + r * std::cos(a), cy + r * std::sin(a));
        segments.push_back({p, q});
        p = q;
    }

    // The head's outer points lie 18 degrees behind the spiral's end, one nearer the centre and
    // one farther out. With r at least about 0.051, the inner radius stays positive.
    const double h = a - d * pi / 10.0;
    const double inner = r - torqueHeadSize;
    const double outer = r + torqueHeadSize;
    // Ends at p, where the next segment starts, so the two strokes meet at the head's point.
    segments.push_back({device(painter, cx + inner * std::cos(h), cy + inner * std::sin(h)), p});
    segments.push_back({p, device(painter, cx + outer * std::cos(h), cy + outer * std::sin(h))});
}

}  // namespace orbilon
