/*
 * Checks BorderBody, a fixed wall given by a point and a normal. Its bounding box covers the half
 * plane behind the wall, and it takes part in collisions with discs but not with other walls.
 * Drawing, picking, integrating and contact forces must leave the wall and the caller's variables
 * unchanged. Its mass and inertia are zero, which the force test depends on.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/DiscBody.h>
#include "support/MockPainter.h"

namespace orbilon {

namespace {

struct BoxCase {
    double px, py, nx, ny;
    Vector2 boxMin;
    Vector2 boxMax;
};

class BorderBox : public ::testing::TestWithParam<BoxCase> {};

// The normal points to the free side, so the box ends at the wall on that side and runs to the
// limit elsewhere. For the point (3, 0) and normal (0, 1), the upper y bound is 0 and the other
// bounds are +-1e7. A slanted normal gets the unlimited box, as no smaller axis-parallel box holds
// its half plane.
TEST_P(BorderBox, CoversTheHalfPlaneBehindAnAxisParallelWall) {
    const BoxCase c = GetParam();
    BorderBody wall(c.px, c.py, c.nx, c.ny, "wall");
    EXPECT_EQ(wall.boxMin(), c.boxMin);
    EXPECT_EQ(wall.boxMax(), c.boxMax);
    EXPECT_EQ(wall.position, Vector2(c.px, c.py));
    EXPECT_EQ(wall.normal, Vector2(c.nx, c.ny));
}

constexpr double big = 1e7;

INSTANTIATE_TEST_SUITE_P(
    Cases, BorderBox,
    ::testing::Values(BoxCase{3, 0, 0, 1, {-big, -big}, {big, 0}},
                      BoxCase{3, 4, 0, -1, {-big, 4}, {big, big}},
                      BoxCase{0, 2, 1, 0, {-big, -big}, {0, big}},
                      BoxCase{6, 2, -1, 0, {6, -big}, {big, big}},
                      BoxCase{1, 1, 0.6, 0.8, {-big, -big}, {big, big}},
                      BoxCase{1, 2, 0, 0, {1, 2}, {big, big}}));

TEST(BorderBody, IsAnInvisibleImmovableUngrabbableWall) {
    BorderBody wall(0.0, 0.0, 0.0, 1.0, "bottom border");
    EXPECT_EQ(wall.name, "bottom border");
    EXPECT_EQ(wall.sensorCount, 0);
    EXPECT_EQ(wall.sensorScale, 0.5);
    EXPECT_EQ(wall.lineColour, blackColour);
    EXPECT_EQ(wall.fillColour, transparentColour);
    EXPECT_EQ(wall.mass(), 0.0);
    EXPECT_EQ(wall.inertia(), 0.0);
    EXPECT_FALSE(wall.isDisc());

    MockPainter painter;  // any call would be unexpected
    wall.draw(painter);

    Vector2 offset(7.0, 7.0);
    const Body* picked = nullptr;
    // The point lies behind the wall and inside its box, yet it must not count as a hit.
    EXPECT_FALSE(wall.pick(Vector2(0.0, -1.0), offset, picked));
    EXPECT_EQ(offset, Vector2(7.0, 7.0));
    EXPECT_EQ(picked, nullptr);

    // A wall stays put even when given a velocity, so integrate must ignore both the linear and
    // the angular one.
    wall.velocity = Vector2(1.0, 1.0);
    wall.angularVelocity = 1.0;
    wall.integrate(0.02);
    EXPECT_EQ(wall.position, Vector2(0.0, 0.0));
    EXPECT_EQ(wall.angle, 0.0);
}

TEST(BorderBody, TwoWallsNeverTouch) {
    BorderBody floor(0.0, 0.0, 0.0, 1.0, "bottom border");
    BorderBody left(0.0, 0.0, 1.0, 0.0, "left border");
    ContactList list;
    // Each wall is asked in turn, since collide is called on one body with the other as its
    // argument.
    EXPECT_FALSE(floor.collide(left, &list));
    EXPECT_FALSE(left.collide(floor, &list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(floor.hasContactPoints());
    EXPECT_FALSE(left.hasContactPoints());
}

TEST(BorderBody, ContactForcesLeaveTheWallFinite) {
    BorderBody floor(0.0, 0.0, 0.0, 1.0, "bottom border");
    DiscBody d(0.1, 1.0, 0.05, "", 0, 0.0, 1.0, blackColour, whiteColour);
    ContactList list;
    ASSERT_TRUE(floor.collide(d, &list));
    // The wall is the second body of the pair here, so the force goes on the second point.
    list[0].second.force = 2.0;
    // Dividing this force by the zero mass would give an infinity, and the zero inertia could add
    // a NaN, so the wall's velocities must stay exactly zero.
    floor.applyContactForces(list);
    EXPECT_EQ(floor.velocity, Vector2(0.0, 0.0));
    EXPECT_EQ(floor.angularVelocity, 0.0);
}

}  // namespace

}  // namespace orbilon
