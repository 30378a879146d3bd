#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <orbilon/draw/ShapeGeometry.h>
#include <orbilon/math/Angles.h>

#include "support/MockPainter.h"

namespace orbilon {

namespace {

using Point = ShapeGeometry::Point;

// The window's transform at `scale` pixels per unit over a 6 x 4 box.
void setScale(Painter& painter, float scale) { painter.setTransform(0.0f, 4.0f * scale, scale); }

struct Capsule {
    float x, y, halfLength, radius, angle;
};

// How far the device position (px, py) lies off the capsule's outline, in
// pixels: its distance from the core segment less the radius.
double offOutline(const Painter& painter, const Capsule& c, double px, double py) {
    const double scale = painter.pixelsPerUnit();
    const double ex = c.halfLength * std::cos(c.angle) * scale;
    const double ey = -c.halfLength * std::sin(c.angle) * scale;
    const double cx = c.x * scale;
    const double cy = 4.0 * scale - c.y * scale;
    const double dx = px - cx;
    const double dy = py - cy;
    double t = (dx * ex + dy * ey) / (ex * ex + ey * ey);
    t = std::fmax(-1.0, std::fmin(1.0, t));
    return std::hypot(dx - t * ex, dy - t * ey) - c.radius * scale;
}

std::vector<Point> outline(const Painter& painter, const Capsule& c) {
    std::vector<Point> points;
    ShapeGeometry::capsule(painter, c.x, c.y, c.halfLength, c.radius, c.angle, points);
    return points;
}

TEST(ShapeGeometry, CapsuleUpToTheWindowScaleIsTheClassicPolygon) {
    MockPainter painter;
    // 189, not 190: the single-precision radius puts those just below a pixel.
    EXPECT_EQ(outline(painter, {3, 2, 0.5f, 0.1f, 0}),
              (std::vector<Point>{{350, 210}, {355, 208}, {359, 203}, {359, 196}, {355, 191}, {350, 189},
                                  {250, 189}, {244, 191}, {240, 196}, {240, 203}, {244, 208}, {250, 210}}));
    // Smaller pictures keep the 12 points, however large the capsule.
    for (float scale : {100.0f, 37.5f, 1.0f}) {
        setScale(painter, scale);
        EXPECT_EQ(outline(painter, {3, 2, 0.5f, 3.0f, 0.4f}).size(), 12u) << scale;
    }
}

// Every point lies on the outline but for its truncation, the half circles
// run counter-clockwise from angle - 90 degrees around the far end and then
// around the near end, and the middle of every chord is within a quarter
// pixel of the arc.
TEST(ShapeGeometry, EnlargedCapsuleFollowsItsOutlineClosely) {
    const struct Case {
        float scale;
        Capsule capsule;
    } cases[] = {
        {101.0f, {3, 2, 0.5f, 0.1f, 0.0f}},
        {250.0f, {2.5f, 1.5f, 0.3f, 0.25f, 0.7f}},
        {1000.0f, {3, 2, 0.5f, 0.1f, -2.3f}},
        {1600.0f, {3, 2, 0.0f, 1.2f, 3.0f}},
    };
    // A truncated point lies in the pixel below and right of its true place.
    const double truncation = std::sqrt(0.5) + 1e-9;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scale);
        MockPainter painter;
        setScale(painter, k.scale);
        const std::vector<Point> points = outline(painter, k.capsule);
        ASSERT_GT(points.size(), 12u);
        ASSERT_EQ(points.size() % 2, 0u);
        const std::size_t perEnd = points.size() / 2;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            EXPECT_LE(std::fabs(offOutline(painter, k.capsule, p.x + 0.5, p.y + 0.5)), truncation) << i;
            if (i % perEnd == 0) continue;
            const Point& q = points[i - 1];
            const double mx = (p.x + q.x) / 2.0 + 0.5;
            const double my = (p.y + q.y) / 2.0 + 0.5;
            EXPECT_LE(std::fabs(offOutline(painter, k.capsule, mx, my)),
                      ShapeGeometry::largestChordError + truncation)
                << "chord " << i;
        }
        // Direction of each point from its end's centre, on the screen (y down).
        const Capsule& c = k.capsule;
        const double s = k.scale;
        const double endX[] = {(c.x + c.halfLength * std::cos(c.angle)) * s,
                               (c.x - c.halfLength * std::cos(c.angle)) * s};
        const double endY[] = {4.0 * s - (c.y + c.halfLength * std::sin(c.angle)) * s,
                               4.0 * s - (c.y - c.halfLength * std::sin(c.angle)) * s};
        for (std::size_t i = 0; i < points.size(); ++i) {
            const std::size_t end = i / perEnd;
            const double start = c.angle - quarterTurn + static_cast<double>(end) * pi;
            const double turned = std::atan2(-(points[i].y + 0.5 - endY[end]), points[i].x + 0.5 - endX[end]);
            const double expected = start + pi * static_cast<double>(i % perEnd) / (perEnd - 1);
            EXPECT_NEAR(std::remainder(turned - expected, fullTurn), 0.0, truncation / (c.radius * s)) << i;
        }
    }
}

TEST(ShapeGeometry, PointsPerEndAreTheFewestThatKeepTheChordErrorSmall) {
    MockPainter painter;
    for (float radius : {0.001f, 0.1f, 0.5f, 3.0f}) {
        for (float scale : {120.0f, 400.0f, 2500.0f}) {
            setScale(painter, scale);
            const int n = ShapeGeometry::capsulePointsPerEnd(painter, radius);
            const double pixels = static_cast<double>(radius) * scale;
            const auto error = [pixels](int points) { return pixels * (1.0 - std::cos(pi / (points - 1) / 2.0)); };
            EXPECT_GE(n, 6);
            EXPECT_LE(error(n), ShapeGeometry::largestChordError) << radius << " at " << scale;
            if (n > 6) {
                EXPECT_GT(error(n - 1), ShapeGeometry::largestChordError) << radius << " at " << scale;
            }
        }
    }
    // Degenerate radii keep the classic count; a huge one stops at the cap.
    setScale(painter, 500.0f);
    EXPECT_EQ(ShapeGeometry::capsulePointsPerEnd(painter, 0.0f), 6);
    EXPECT_EQ(ShapeGeometry::capsulePointsPerEnd(painter, std::numeric_limits<float>::quiet_NaN()), 6);
    EXPECT_EQ(ShapeGeometry::capsulePointsPerEnd(painter, std::numeric_limits<float>::infinity()), 6);
    EXPECT_EQ(ShapeGeometry::capsulePointsPerEnd(painter, 1e6f), ShapeGeometry::mostPointsPerEnd);
    // A negative radius is as large as its size.
    EXPECT_EQ(ShapeGeometry::capsulePointsPerEnd(painter, -0.5f), ShapeGeometry::capsulePointsPerEnd(painter, 0.5f));
}

}  // namespace

}  // namespace orbilon
