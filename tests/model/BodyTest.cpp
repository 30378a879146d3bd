/*
 * Checks what Body supplies to its subclasses: moving and restoring the pose, sensor cells,
 * picking, and the steps from forces to velocities. PlainBody fills in the pure operations with
 * stubs and opens the protected mass and sensor cells to the tests. Many results are compared
 * exactly, so expected values are written with the same operations in the same order as they are
 * expected to run. The contact tests put one-sided points into a ContactList and let the body find
 * its own there.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <orbilon/model/Body.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/ContactSolver.h>

namespace orbilon {

namespace {

constexpr double fullTurn = 6.283185307179586;

// The smallest concrete body: every operation but the pure ones is Body's.
class PlainBody : public Body {
public:
    explicit PlainBody(int sensorCount = 0) : Body("plain", sensorCount, 1.0, blackColour, whiteColour) {}
    void draw(Painter&) override {}
    bool collide(Body&, ContactList*) override { return false; }

    // Mass and inertia are set independently, with no shape to tie them together, so the tests can
    // choose numbers that divide exactly.
    void setMass(double mass, double inertia) {
        bodyMass = mass;
        bodyInertia = inertia;
    }
    void setSensor(std::size_t cell, double value) { sensorCells[cell] = value; }
};

struct TurnCase {
    double angle;
    double angularVelocity;
    double dt;
    double expected;
};

class BodyIntegrate : public ::testing::TestWithParam<TurnCase> {};

// The angle is brought back one turn at a time. From 1.0 at 1000 for 0.02 it reaches 21, then
// about 14.72, 8.43 and 2.15; from 0 at -1000 it reaches -20 and needs four additions to end near
// 5.13. The expected values repeat these steps because subtracting 3 * fullTurn at once could
// round differently and fail the exact comparison.
TEST_P(BodyIntegrate, KeepsTheAngleWithinAFullTurn) {
    const TurnCase c = GetParam();
    PlainBody body;
    body.angle = c.angle;
    body.angularVelocity = c.angularVelocity;
    body.integrate(c.dt);
    EXPECT_EQ(body.angle, c.expected);
    // The remembered angle is the one before the step, not an intermediate value from the
    // wrapping.
    EXPECT_EQ(body.previousAngle(), c.angle);
}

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
    EXPECT_EQ(body.previousPosition(), Vector2(1.0, 2.0));
    EXPECT_EQ(body.position, Vector2(1.0 + 0.5 * 0.02, 2.0 + -1.0 * 0.02));
    body.restorePreviousPose();
    EXPECT_EQ(body.position, Vector2(1.0, 2.0));
}


TEST(Body, StartsUnboundedWithZeroedCells) {
    PlainBody none;
    EXPECT_TRUE(none.sensors().empty());
    EXPECT_EQ(none.boxMin(), Vector2(-1.0e7, -1.0e7));
    EXPECT_EQ(none.boxMax(), Vector2(1.0e7, 1.0e7));
    // With no cells, resetting and updating must both be harmless and leave the list empty.
    none.resetSensors();
    none.updateSensors(ContactList());
    EXPECT_TRUE(none.sensors().empty());

    PlainBody three(3);
    EXPECT_THAT(three.sensors(), ::testing::ElementsAre(0.0, 0.0, 0.0));
    three.setSensor(1, 0.5);
    // Clearing the contacts also zeroes the sensor cells, so the 0.5 set above does not outlive
    // them.
    three.clearContacts();
    EXPECT_THAT(three.sensors(), ::testing::ElementsAre(0.0, 0.0, 0.0));
}

TEST(Body, DefaultPickMissesAndWritesNothing) {
    PlainBody body;
    // The outputs start with recognisable values, so a miss that wrote to them would show.
    Vector2 offset(1.0, 2.0);
    const Body* picked = &body;
    EXPECT_FALSE(body.pick(Vector2(0.0, 0.0), offset, picked));
    EXPECT_EQ(offset, Vector2(1.0, 2.0));
    EXPECT_EQ(picked, &body);
}

TEST(Body, FreeVelocityIsForceOverMassAndClearsTheAccumulators) {
    PlainBody body;
    body.setMass(2.0, 0.5);
    body.force = Vector2(1.0, 2.0);
    body.torque = 3.0;
    // The old velocity must be replaced, not added to: 1 / 2 = 0.5 and 2 / 2 = 1, whatever was
    // there before. Likewise the spin becomes 3 / 0.5 = 6.
    body.velocity = Vector2(9.0, 9.0);
    body.angularVelocity = 9.0;
    body.computeFreeVelocity();
    EXPECT_EQ(body.velocity, Vector2(0.5, 1.0));
    EXPECT_EQ(body.angularVelocity, 6.0);
    EXPECT_EQ(body.force, Vector2(0.0, 0.0));
    EXPECT_EQ(body.torque, 0.0);
    // With the accumulators now zero, a second call brings the body to rest. Forces therefore have
    // to be gathered anew before each call.
    body.computeFreeVelocity();
    EXPECT_EQ(body.velocity, Vector2(0.0, 0.0));
    EXPECT_EQ(body.angularVelocity, 0.0);
}

TEST(Body, ContactForcesChangeVelocityThroughMassAndLever) {
    PlainBody body;
    body.setMass(4.0, 1.0);
    body.velocity = Vector2(1.0, 1.0);
    // The sign is -1, so the force acts against the normal. The lever is arm x normal = 0.5 * 1 -
    // 0 * 0 = 0.5. A force of 2 changes the y velocity by -2 / 4 = -0.5 and the spin by -2 * 0.5 /
    // 1 = -1.
    ContactPoint p(body, -1, Vector2(0.5, 0.0), Vector2(0.0, 1.0), -1);
    ASSERT_EQ(p.lever, 0.5);
    p.force = 2.0;
    ContactList list;
    list.addOneSided(p, 0.0);
    body.applyContactForces(list);
    EXPECT_EQ(body.velocity, Vector2(1.0, 0.5));
    EXPECT_EQ(body.angularVelocity, -1.0);
}

// Seeded random points on one body: the body's block of A is the symmetric
// positive semi-definite s_p s_q (n_p.n_q / m + lever_p lever_q / I), and b
// is each point's normal velocity.
TEST(Body, SolverTermsMatchTheWrittenOutFormulaOnRandomPoints) {
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int trial = 0; trial < 20; ++trial) {
        PlainBody body;
        // Mass and inertia stay between 0.1 and 0.9, well away from zero, since the formula
        // divides by both.
        const double mass = 0.5 + unit(random) * 0.4;
        body.setMass(mass, 0.5 + unit(random) * 0.4);
        body.velocity = Vector2(unit(random), unit(random));
        body.angularVelocity = unit(random);
        ContactList list;
        const int n = 1 + trial % 4;
        for (int i = 0; i < n; ++i) {
            const double a = 3.14159 * unit(random);
            const Vector2 normal(std::cos(a), std::sin(a));
            // Alternating signs make some products s_p s_q negative, so a sign left out of the
            // off-diagonal terms would be noticed.
            ContactPoint p(body, i % 2 == 0 ? 1 : -1, Vector2(unit(random), unit(random)),
                           normal, -1);
            // Rows follow the order of adding, which lets the checks below use list[i] as the
            // point of row i.
            p.row = i;
            list.addOneSided(p, 0.0);
        }
        ContactSolver solver;
        solver.prepare(n);
        // The solver is sized first, and then each point adds its share. The full n x n block and
        // b are complete only after the loop.
        for (const ContactPoint& p : list.pointsOf(body)) body.addSolverTerms(solver, list, p);

        for (int i = 0; i < n; ++i) {
            const ContactPoint& p = list[static_cast<std::size_t>(i)].first;
            // The velocity of the body's material at the contact point: the centre's velocity plus
            // the spin crossed with the arm, (-w * arm.y, w * arm.x).
            const Vector2 v(body.velocity.x - p.arm.y * body.angularVelocity,
                            body.velocity.y + p.arm.x * body.angularVelocity);
            EXPECT_NEAR(solver.rhsTerm(i), p.sign * v.dot(p.normal), 1e-14);
            for (int j = 0; j < n; ++j) {
                const ContactPoint& q = list[static_cast<std::size_t>(j)].first;
                const double expected = p.sign * q.sign *
                                        (p.normal.dot(q.normal) / body.mass() +
                                         p.arm.cross(p.normal) * q.arm.cross(q.normal) / body.inertia());
                EXPECT_NEAR(solver.term(i, j), expected, 1e-13);
                EXPECT_NEAR(solver.term(i, j), solver.term(j, i), 1e-13);
            }
            // On the diagonal the signs square to 1 and the normal has unit length, leaving 1 / m
            // + lever^2 / I. With m at most 0.9 this is above 1.
            EXPECT_GT(solver.term(i, i), 0.0);
        }
    }
}

}  // namespace

}  // namespace orbilon
