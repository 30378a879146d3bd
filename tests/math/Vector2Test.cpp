/*
 * Checks Vector2's length, including components too large to square, and its operators and
 * products on small whole numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <orbilon/math/Vector2.h>

namespace orbilon {

namespace {

TEST(Vector2, LengthCases) {
    EXPECT_DOUBLE_EQ(Vector2(3, 4).length(), 5.0);
    EXPECT_DOUBLE_EQ(Vector2(-4, 3).length(), 5.0);
    EXPECT_EQ(Vector2(0, 0).length(), 0.0);
    EXPECT_DOUBLE_EQ(Vector2(0, -2).length(), 2.0);
    // Squaring these components would overflow.
    const double huge = Vector2(-1e200, 1e200).length();
    EXPECT_TRUE(std::isfinite(huge));
    // Scaling by 1e200 brings the result near 1.414, where an absolute tolerance of 1e-15 is
    // meaningful.
    EXPECT_NEAR(huge / 1e200, std::sqrt(2.0), 1e-15);
}

TEST(Vector2, Arithmetic) {
    const Vector2 a(1, 2), b(3, -5);
    EXPECT_EQ(a + b, Vector2(4, -3));
    EXPECT_EQ(a - b, Vector2(-2, 7));
    EXPECT_EQ(a * 2.0, Vector2(2, 4));
    EXPECT_EQ(a.dot(b), 3 - 10);
    // The order matters: b.cross(a) would be +11, not -11.
    EXPECT_EQ(a.cross(b), 1 * -5 - 2 * 3);
}

}  // namespace

}  // namespace orbilon
