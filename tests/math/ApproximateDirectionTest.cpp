/*
 * Holds approximateDirection to std::atan2 over fixed and seeded random points, then checks the
 * inputs it must refuse. Both tests pass y before x, as atan2 does, and read the direction through
 * the out parameter only after a true return.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <orbilon/math/ApproximateDirection.h>

namespace orbilon {

namespace {

// The bound the callers rely on, over directions all round, lengths from the
// smallest to the largest, the axes with either sign of zero, and the points
// where the reduction switches.
TEST(ApproximateDirection, StaysWithinItsBoundOfTheLibrarysArcTangent) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-1000, 1000);
    const double special[] = {0.0, -0.0, 1.0, -1.0, 0.41421356237309503, -0.41421356237309503,
                              2.414213562373095, 1e-300, -1e-300, 1e300, -1e300,
                              std::numeric_limits<double>::denorm_min()};
    std::vector<std::pair<double, double>> points;
    for (double x : special)
        for (double y : special) points.emplace_back(x, y);
    for (int i = 0; i < 300000; ++i) {
        double x = unit(random);
        double y = unit(random);
        // Each third point gets separate powers of two for x and y, so their ratio can be extreme;
        // below 2^1000 both stay finite.
        if (i % 3 == 0) {
            x = std::ldexp(x, exponent(random));
            y = std::ldexp(y, exponent(random));
        }
        points.emplace_back(x, y);
    }
    for (const auto& [x, y] : points) {
        double direction = 0.0;
        if (!approximateDirection(y, x, direction)) {
            // Refusal is allowed only at the origin, which the special values give four times,
            // once per pairing of zero signs.
            EXPECT_TRUE(x == 0.0 && y == 0.0) << x << ", " << y;
            continue;
        }
        // The difference isn't wrapped, so for y = -0.0, x = -1 the answer must be near -pi; +pi
        // would fail.
        ASSERT_LE(std::fabs(direction - std::atan2(y, x)), maxDirectionError) << x << ", " << y;
    }
}

TEST(ApproximateDirection, GivesNoDirectionWithoutOne) {
    // No direction in [-pi, pi] equals 7, so a write by any refused call shows at the end.
    double direction = 7.0;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(approximateDirection(0.0, -0.0, direction));
    EXPECT_FALSE(approximateDirection(inf, 1.0, direction));
    EXPECT_FALSE(approximateDirection(1.0, nan, direction));
    EXPECT_FALSE(approximateDirection(1e308, 1e308, direction));  // the size overflows
    EXPECT_EQ(direction, 7.0);
}

}  // namespace

}  // namespace orbilon
