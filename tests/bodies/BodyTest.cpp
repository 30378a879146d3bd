/*
 * Tests how Body::integrate advances a pose, using a minimal subclass and exact comparison of
 * doubles. The parameterized cases cover the wrapping of the angle, and the last test covers the
 * position and its restoring.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "bodies/Body.h"

namespace {

constexpr double fullTurn = 6.283185307179586;

// The smallest concrete body: every operation but the pure ones is Body's.
class PlainBody : public Body {
public:
    explicit PlainBody(int sensorCount = 0) : Body("plain", sensorCount, 1.0, blackColour, whiteColour) {}
    void draw(Painter&) override {}
    bool collide(Body&, ContactList*) override { return false; }
};

struct TurnCase {
    double angle;
    double angularVelocity;
    double dt;
    double expected;
};

class BodyIntegrate : public ::testing::TestWithParam<TurnCase> {};

TEST_P(BodyIntegrate, KeepsTheAngleWithinAFullTurn) {
    const TurnCase c = GetParam();
    PlainBody body;
    body.angle = c.angle;
    body.angularVelocity = c.angularVelocity;
    body.integrate(c.dt);
    EXPECT_EQ(body.angle, c.expected);
    EXPECT_EQ(body.previousAngle, c.angle);
}

// The expected values repeat the arithmetic one addition at a time, because a different order
// could round differently and EXPECT_EQ allows no tolerance. 1.0 + 1000 * 0.02 = 21 takes three
// turns off, leaving about 2.15; -20 takes four turns added, giving about 5.13.
INSTANTIATE_TEST_SUITE_P(
    Cases, BodyIntegrate,
    ::testing::Values(TurnCase{6.2, 5.0, 0.02, (6.2 + 5.0 * 0.02) - fullTurn},
                      TurnCase{0.05, -5.0, 0.02, (0.05 + -5.0 * 0.02) + fullTurn},
                      TurnCase{fullTurn - 0.5, 25.0, 0.02, fullTurn},  // exactly 2*pi stays
                      TurnCase{0.0, 0.0, 0.02, 0.0},
                      TurnCase{1.0, 1000.0, 0.02, (((1.0 + 1000.0 * 0.02) - fullTurn) - fullTurn) - fullTurn},
                      TurnCase{0.0, -1000.0, 0.02, (((-1000.0 * 0.02 + fullTurn) + fullTurn) + fullTurn) + fullTurn}));

TEST(Body, IntegrateMovesByVelocityAndRemembersThePose) {
    PlainBody body;
    body.position = Vector2(1.0, 2.0);
    body.velocity = Vector2(0.5, -1.0);
    body.integrate(0.02);
    EXPECT_EQ(body.previousPosition, Vector2(1.0, 2.0));
    EXPECT_EQ(body.position, Vector2(1.0 + 0.5 * 0.02, 2.0 + -1.0 * 0.02));
    // Going back must give the exact old position, which holds for a stored copy but not surely
    // for subtracting the movement again.
    body.restorePreviousPose();
    EXPECT_EQ(body.position, Vector2(1.0, 2.0));
}

}  // namespace
