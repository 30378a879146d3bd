/*
 * Checks the overlap measures that ContactGeometry returns for a circle against an edge, two
 * circles, and a circle against a wall. The first two run as tables, where each row carries its
 * inputs and expected result through a parameterised fixture into a single assertion. Plain tests
 * then sweep a range of distances to show that overlap does not shrink as bodies sink deeper.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <orbilon/model/ContactGeometry.h>

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;

struct ChordCase {
    // The distance is signed and turns negative once the centre is behind the edge. Each row keeps
    // gap = distance - radius, so the depth is -gap.
    double gap, radius, distance, expected;
};

class ChordOverlap : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ChordOverlap, IsDepthTimesHalfTheChord) {
    const ChordCase c = GetParam();
    EXPECT_NEAR(ContactGeometry::chordOverlap(c.gap, c.radius, c.distance), c.expected, 1e-17);
}

// The first row has half chord sqrt(0.01 - 0.0081), about 0.0436, so depth 0.01 gives about
// 0.000436. From distance = -radius on no chord is left, and the result is zero however deep the
// circle lies.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChordOverlap,
    ::testing::Values(ChordCase{-0.01, 0.1, 0.09, 0.01 * std::sqrt(0.1 * 0.1 - 0.09 * 0.09)},
                      ChordCase{0.0, 0.1, 0.1, 0.0},          // touching
                      ChordCase{0.001, 0.1, 0.101, 0.0},      // apart
                      ChordCase{-0.1, 0.1, 0.0, 0.01},        // centre on the edge
                      ChordCase{-0.2, 0.1, -0.1, 0.0},        // whole circle behind the edge
                      ChordCase{-0.3, 0.1, -0.2, 0.0}));

struct LensCase {
    double gap, distance, radius1, radius2, expected;
};

class LensOverlap : public ::testing::TestWithParam<LensCase> {};

TEST_P(LensOverlap, MeasuresTheLensOfTwoCircles) {
    const LensCase c = GetParam();
    EXPECT_NEAR(ContactGeometry::lensOverlap(c.gap, c.distance, c.radius1, c.radius2), c.expected,
                1e-15);
}

// In the first row below this gives 0.0019 * 0.01 / 0.38 = 0.00005, half the square of the depth
// 0.01.
const double f19 = (-0.19) * (-0.19) * 0.01 * 0.01;

INSTANTIATE_TEST_SUITE_P(
    Cases, LensOverlap,
    ::testing::Values(LensCase{0.19 - 0.2, 0.19, 0.1, 0.1, std::sqrt(f19) * 0.01 / 0.38},
                      LensCase{0.0, 0.2, 0.1, 0.1, 0.0},
                      LensCase{0.01, 0.21, 0.1, 0.1, 0.0},
                      LensCase{-0.2, 0.0, 0.1, 0.1, pi * 0.01},        // coincident centres
                      LensCase{-0.3, 1e-6, 0.1, 0.2, 0.2 * 0.1 * pi},  // at the cut-off
                      // One circle wholly inside the other (F <= 0): as coincident centres.
                      LensCase{-0.25, 0.05, 0.1, 0.2, 0.2 * 0.1 * pi},
                      LensCase{-0.2, 0.1, 0.1, 0.2, 0.2 * 0.1 * pi}));

TEST(ContactGeometry, LensOverlapGrowsWithDepthUntilHalfway) {
    double previous = 0.0;
    for (double distance = 0.2; distance > 0.1; distance -= 0.001) {
        const double overlap = ContactGeometry::lensOverlap(distance - 0.2, distance, 0.1, 0.1);
        EXPECT_GE(overlap, previous);
        previous = overlap;
    }
}

// A wall is a half-plane: in front of the line the chord overlap as it
// stands, behind it an overlap that joins it at the line and keeps growing.
TEST(ContactGeometry, WallOverlapKeepsGrowingBehindTheWall) {
    const double r = 0.1;
    for (const double s : {0.09, 0.05, 0.0}) {
        EXPECT_EQ(ContactGeometry::wallOverlap(s - r, r, s), ContactGeometry::chordOverlap(s - r, r, s));
    }
    EXPECT_EQ(ContactGeometry::wallOverlap(-r, r, 0.0), r * r);
    EXPECT_EQ(ContactGeometry::wallOverlap(-r - 1e-12, r, -1e-12), r * r + 2.0 * r * 1e-12);
    double previous = 0.0;
    // The chord overlap alone would peak at s = -r / 2 and then fall, failing this sweep.
    for (double s = 0.1; s > -3.0; s -= 0.01) {
        const double overlap = ContactGeometry::wallOverlap(s - r, r, s);
        EXPECT_GE(overlap, previous) << s;
        previous = overlap;
    }
    // One unit behind the line: 0.01 + 0.2 = 0.21.
    EXPECT_EQ(ContactGeometry::wallOverlap(-1.1, r, -1.0), r * r + 2.0 * r * 1.0);
}

}  // namespace

}  // namespace orbilon
