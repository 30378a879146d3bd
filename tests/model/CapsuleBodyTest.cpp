/*
 * Pins down a capsule on its own: mass, inertia and box, drawing, picking, the numbering of its
 * sensor cells, and how a contact's force fills those cells. A capsule is a core segment widened
 * by a radius, and the expected numbers follow by hand from its centre, half-length, radius and
 * angle. Cell numbers run counter-clockwise in blocks: left side, minus cap, right side, plus cap.
 * The sensing tests build contact points by hand and feed them straight to the capsule, so no
 * collision test or solver takes part.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/CapsuleBody.h>
#include "support/BodyTestAccess.h"
#include "support/MockPainter.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;

// 3 cells per side and 4 per cap: left 0-2, minus cap 3-6, right 7-9, plus cap 10-13.
std::unique_ptr<CapsuleBody> makeCapsule(double halfLength, double radius, double angle,
                                         int sideSensors = 3, int capSensors = 4,
                                         double sensorScale = 0.5) {
    // The centre is fixed at (1, 2), so the box, pick and paint values expected below are counted
    // from there.
    return std::make_unique<CapsuleBody>(halfLength, radius, 1.0, 2.0, angle, "capsule",
                                         sideSensors, capSensors, sensorScale, blackColour,
                                         whiteColour);
}

Vector2 direction(double theta) { return Vector2(std::cos(theta), std::sin(theta)); }

// (8 h^2 + 5 r^2) m / 6 with each square taken first; (5 r) r would end in
// ...b1a.
TEST(CapsuleBody, InertiaTakesTheSquaresFirst) {
    CapsuleBody capsule(0.1, 0.1, 0.0, 0.0, 0.0, "", 0, 0, 0.5, blackColour, whiteColour);
    // Compared for exact equality, since the two orders of multiplication differ only in the last
    // bits; the value itself is about 0.0309.
    EXPECT_EQ(capsule.inertia(), 0x1.fb08b6766ab1dp-6);
}

TEST(CapsuleBody, SceneCapsuleMassInertiaAndBox) {
    const double halfLength = 0.30000001192092896;
    const double radius = 0.10000000149011612;
    CapsuleBody capsule(halfLength, radius, 1.0, 1.0, 0.17453292519943295, "capsule 1", 0, 0,
                        0.5, blackColour, whiteColour);
    // A rectangle of 2h by 2r plus two half discs: 0.12 + 0.0314 = 0.1514.
    const double area = 4.0 * halfLength * radius + pi * radius * radius;
    EXPECT_NEAR(capsule.mass(), bodyDensity * area, 1e-12);
    EXPECT_NEAR(capsule.mass(), 3.03, 0.005);
    EXPECT_NEAR(capsule.inertia(), 0.39, 0.005);
    // At 10 degrees the core reaches 0.3 * cos = 0.295 sideways and 0.3 * sin = 0.052 upwards. The
    // radius 0.1 and a margin of 0.001 come on top, which gives 0.396 and 0.153.
    EXPECT_NEAR(capsule.boxMax().x - capsule.position.x, 0.40, 0.005);
    EXPECT_NEAR(capsule.position.y - capsule.boxMin().y, 0.15, 0.005);
    EXPECT_EQ(capsule.sensorCount, 0);
    EXPECT_TRUE(capsule.sensors().empty());
    EXPECT_FALSE(capsule.isDisc());
}

TEST(CapsuleBody, BoxFollowsThePoseAfterIntegrating) {
    auto capsule = makeCapsule(0.5, 0.25, 0.0);
    // The box is 0.001 wider than the shape on each side.
    EXPECT_DOUBLE_EQ(capsule->boxMax().x, 1.0 + 0.5 + 0.25 + 0.001);
    EXPECT_DOUBLE_EQ(capsule->boxMin().y, 2.0 - 0.25 - 0.001);

    capsule->velocity = Vector2(1.0, 0.0);
    capsule->angularVelocity = pi / 2 / 0.5;
    // Integrating has to refresh the cosine, the sine and the box along with the pose; a stale box
    // would still show the lying capsule.
    capsule->integrate(0.5);  // half a unit to the right, a quarter turn
    EXPECT_NEAR(capsule->cosAngle, 0.0, 1e-15);
    EXPECT_NEAR(capsule->sinAngle, 1.0, 1e-15);
    // Now upright around x = 1.5: the half-width is radius plus margin, 0.251, and the half-height
    // 0.5 + 0.251 = 0.751.
    EXPECT_NEAR(capsule->boxMin().x, 1.5 - 0.251, 1e-12);
    EXPECT_NEAR(capsule->boxMax().y, 2.0 + 0.751, 1e-12);
}

TEST(CapsuleBody, DrawsItsCapsuleWithItsColours) {
    auto capsule = makeCapsule(0.5, 0.25, 0.7);
    // Strict and in sequence: an additional paint call fails the test, and so does a colour set
    // after the shape is drawn.
    testing::StrictMock<MockPainter> painter;
    testing::InSequence order;
    EXPECT_CALL(painter, setPenColour(blackColour));
    EXPECT_CALL(painter, setBrushColour(whiteColour));
    EXPECT_CALL(painter, drawCapsule(1.0f, 2.0f, 0.5f, 0.25f, 0.7f));
    capsule->draw(painter);
}

TEST(CapsuleBody, PickCountsTheBoundaryAsInside) {
    auto capsule = makeCapsule(0.5, 0.25, 0.0);
    struct Case {
        Vector2 point;
        bool inside;
    };
    const double beyond = 1e-9;
    // The core runs from x = 0.5 to 1.5 at y = 2. The last point is (0.2, 0.2) from the plus end,
    // a distance of 0.283, so the cap of radius 0.25 misses it although its height is within the
    // radius.
    const Case cases[] = {
        {{1.2, 2.25}, true},  // on the left side
        {{1.2, 2.25 + beyond}, false},
        {{0.9, 1.75}, true},  // on the right side
        {{1.75, 2.0}, true},  // tip of the plus cap
        {{1.75 + beyond, 2.0}, false},
        {{0.25, 2.0}, true},  // tip of the minus cap
        {{1.7, 2.2}, false},  // within the core's strip, outside the cap
    };
    for (const Case& c : cases) {
        // An unlikely starting value, so that a miss which writes to the grab point is noticed.
        Vector2 grab(7.0, 7.0);
        const Body* picked = nullptr;
        EXPECT_EQ(capsule->pick(c.point, grab, picked), c.inside) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(picked, c.inside ? capsule.get() : nullptr);
        if (!c.inside) {
            EXPECT_EQ(grab, Vector2(7.0, 7.0));
        }
    }
}

TEST(CapsuleBody, PickGivesThePointInTheCapsulesFrame) {
    auto capsule = makeCapsule(0.5, 0.25, pi / 2);
    Vector2 grab;
    const Body* picked = nullptr;
    // 0.4 along the core and 0.1 to its right (the right of "up" is +x).
    ASSERT_TRUE(capsule->pick(Vector2(1.1, 2.4), grab, picked));
    // The offset from the centre is (0.1, 0.4). The core points along +y and its left along -x, so
    // the local coordinates are 0.4 and -0.1.
    EXPECT_NEAR(grab.x, 0.4, 1e-12);
    EXPECT_NEAR(grab.y, -0.1, 1e-12);
}

TEST(CapsuleBody, SideCellsRunCounterClockwiseAroundTheOutline) {
    auto capsule = makeCapsule(0.5, 0.25, 0.4);
    const Vector2 left = direction(0.4 + pi / 2);
    const Vector2 right = direction(0.4 - pi / 2);
    struct Case {
        Vector2 direction;
        double along;
        int cell;
    };
    // Each cell is a third of the core long. The left side counts from the plus end: at 0.1 the
    // distance is 0.4, or 1.2 cells, hence cell 1. The right side counts from the minus end: 0.6
    // is 1.8 cells, hence 7 + 1.
    const Case cases[] = {
        {left, 0.5, 0},   {left, 0.1, 1},   {left, -0.5, 2},
        {right, -0.5, 7}, {right, 0.1, 8},  {right, 0.5, 9},
        // a rounding step beyond an end still names that end's cell
        {left, 0.5 + 1e-12, 0},  {right, -0.5 - 1e-12, 7},
        {left, -0.5 - 1e-12, 2}, {right, 0.5 + 1e-12, 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capsule->sideSensorCell(c.direction, c.along), c.cell) << c.along;
    }
    int first = 0, last = 0;
    capsule->sideSensorCells(right, -0.5, 0.5, first, last);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 9);
    // The cells come back in the order of the two positions, not sorted, so first is greater than
    // last on the left side.
    capsule->sideSensorCells(left, -0.5, 0.5, first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 0);
}

TEST(CapsuleBody, CapCellsStartAtTheRightSideOfThePlusCapAndTheLeftOfTheMinusCap) {
    const double angle = 0.4;
    auto capsule = makeCapsule(0.5, 0.25, angle);
    struct Case {
        double theta;  // direction from the end's centre, relative to the axis
        int end;
        int cell;
    };
    // Four cells share the full circle, 90 degrees each, although only the outer half lies on the
    // outline. Straight out of the plus cap is 90 degrees past its start, which is where the
    // block's second cell, 11, begins.
    const Case cases[] = {
        {-pi / 2 + 0.01, 1, 10}, {0.0, 1, 11},  {pi / 2 - 0.01, 1, 11},
        {pi / 2 + 0.01, -1, 3},  {pi, -1, 4},   {-pi / 2 - 0.01, -1, 4},
        {pi / 2 + 0.01, 1, 12},  // pointing back into the body: the block's second half
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capsule->capSensorCell(direction(angle + c.theta), c.end), c.cell) << c.theta;
    }
}

TEST(CapsuleBody, NoCellsWithoutSensors) {
    auto capsule = makeCapsule(0.5, 0.25, 0.0, 0, 0);
    EXPECT_EQ(capsule->sensorCount, 0);
    EXPECT_EQ(capsule->sideSensorCell(Vector2(0, 1), 0.0), -1);
    EXPECT_EQ(capsule->capSensorCell(Vector2(1, 0), 1), -1);
    // Both start at 0, a valid cell number, so the -1 expected below must have been written by the
    // call.
    int first = 0, last = 0;
    capsule->sideSensorCells(Vector2(0, -1), -0.5, 0.5, first, last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

// A point made only to be sensed.
ContactPoint sensedPoint(CapsuleBody& capsule, double force, int cell, int endCell = -2) {
    // The default is -2 because -1 already means "no cell"; leaving the end cell out picks the
    // constructor for a single-cell point.
    ContactPoint point = endCell == -2
                             ? ContactPoint(capsule, 1, Vector2(), Vector2(0, 1), cell)
                             : ContactPoint(capsule, 1, Vector2(), Vector2(0, 1), cell, endCell);
    point.force = force;
    return point;
}

TEST(CapsuleBody, SingleCellContactsAddUpAndSaturateAtOne) {
    auto capsule = makeCapsule(0.5, 0.25, 0.0, 3, 4, 0.5);
    capsule->senseContact(sensedPoint(*capsule, 0.2, 4));
    // A single cell takes force / scale, 0.2 / 0.5 = 0.4. The next contact adds 0.6 and just fills
    // it.
    EXPECT_DOUBLE_EQ(capsule->sensors()[4], 0.4);
    capsule->senseContact(sensedPoint(*capsule, 0.3, 4));
    EXPECT_EQ(capsule->sensors()[4], 1.0);
    capsule->senseContact(sensedPoint(*capsule, 5.0, 5));
    EXPECT_EQ(capsule->sensors()[5], 1.0);
    capsule->senseContact(sensedPoint(*capsule, 5.0, -1));  // names no cell
    double total = 0.0;
    for (double v : capsule->sensors()) total += v;
    // Two full cells and nothing else: the point with cell -1 left no trace.
    EXPECT_EQ(total, 2.0);
}

TEST(CapsuleBody, SpanRampsFromNothingAtItsFirstCellToMostAtItsLast) {
    struct Case {
        int cell;
        int endCell;
    };
    // Spans may run up or down in cell number; the ramp follows the span's direction, so 9 to 7
    // gives cell 7 the most.
    for (const Case& c : {Case{7, 9}, Case{9, 7}, Case{0, 2}}) {
        auto capsule = makeCapsule(0.5, 0.25, 0.0, 3, 4, 0.5);
        capsule->senseContact(sensedPoint(*capsule, 0.6, c.cell, c.endCell));
        const int step = c.endCell > c.cell ? 1 : -1;
        // force / scale = 1.2; a quarter of it spread as 0, k, 2k over three cells
        EXPECT_EQ(capsule->sensors()[c.cell], 0.0);
        EXPECT_NEAR(capsule->sensors()[c.cell + step], 0.1, 1e-15);
        EXPECT_NEAR(capsule->sensors()[c.endCell], 0.2, 1e-15);
    }
}

TEST(CapsuleBody, SpanSaturatesCellByCell) {
    auto capsule = makeCapsule(0.5, 0.25, 0.0, 3, 4, 0.5);
    // The ramp adds 0.1 and 0.2 to these cells. Both stop at 1, and what is cut off does not move
    // on to cell 7.
    BodyTestAccess::setSensor(*capsule, 8, 0.95);
    BodyTestAccess::setSensor(*capsule, 9, 0.95);
    capsule->senseContact(sensedPoint(*capsule, 0.6, 7, 9));
    EXPECT_EQ(capsule->sensors()[7], 0.0);
    EXPECT_EQ(capsule->sensors()[8], 1.0);
    EXPECT_EQ(capsule->sensors()[9], 1.0);
}

TEST(CapsuleBody, SpanOfOneCellTakesTheWholeQuarterShare) {
    auto capsule = makeCapsule(0.5, 0.25, 0.0, 3, 4, 0.5);
    // A ramp begins at zero and would leave a lone cell empty, so the cell gets the full quarter
    // instead: 0.6 / 0.5 / 4 = 0.3.
    capsule->senseContact(sensedPoint(*capsule, 0.6, 8, 8));
    EXPECT_NEAR(capsule->sensors()[8], 0.3, 1e-15);
    capsule->senseContact(sensedPoint(*capsule, 4.0, 8, 8));
    EXPECT_EQ(capsule->sensors()[8], 1.0);
    for (int i = 0; i < capsule->sensorCount; ++i) {
        if (i != 8) {
            EXPECT_EQ(capsule->sensors()[i], 0.0);
        }
    }
}

}  // namespace

}  // namespace orbilon
