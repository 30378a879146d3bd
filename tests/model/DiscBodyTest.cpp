/*
 * Checks a disc-shaped body: its mass properties, drawing, touch cells, contacts and picking.
 * Discs come from one small factory, and collide with a ContactList records a pair whose two
 * points belong to the two bodies. A contact's direction is turned into a cell number when the
 * pair is made, and senseContact later adds the point's force to that cell. Forces therefore have
 * to be set between colliding and sensing, and clearContacts comes last because it detaches the
 * points. Many comparisons are exact, so the expected values repeat a particular order of
 * arithmetic.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <memory>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/ContactGeometry.h>
#include <orbilon/math/Angles.h>
#include <orbilon/model/DiscBody.h>
#include "support/BodyTestAccess.h"
#include "support/MockPainter.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;

// Zero cells is the default and gives a disc without touch sensors. Cell tests pass a count and
// the angle at which cell 0 starts, measured from the body's own angle.
std::unique_ptr<DiscBody> disc(double radius, double x, double y, int cells = 0,
                               double cellOffset = 0.0, double sensorScale = 1.0) {
    return std::make_unique<DiscBody>(radius, x, y, "", cells, cellOffset, sensorScale,
                                      blackColour, whiteColour);
}

TEST(DiscBody, MassInertiaAndBoxFollowTheRadius) {
    auto d = disc(0.1, 2.0, 3.0);
    // Exact equality holds only for this order of multiplication, as regrouping the factors may
    // change the last bit. The next check allows for that: 0.01 * 20 * pi is 0.2 * pi, about
    // 0.628.
    EXPECT_EQ(d->mass(), 0.1 * 0.1 * 20.0 * pi);
    EXPECT_NEAR(d->mass(), 0.2 * pi, 1e-15);
    // Half of mass times radius squared, as for a solid disc: 0.628 * 0.01 / 2 is about 0.00314.
    EXPECT_EQ(d->inertia(), 0.1 * d->mass() * 0.1 * 0.5);
    // The box reaches 0.001 beyond the rim, so it starts at 1.899 and 2.899. The margin is added
    // to the radius first, which matters for the exact comparison.
    EXPECT_EQ(d->boxMin(), Vector2(2.0 - (0.001 + 0.1), 3.0 - (0.001 + 0.1)));
    EXPECT_EQ(d->boxMax(), Vector2(2.0 + (0.001 + 0.1), 3.0 + (0.001 + 0.1)));
    EXPECT_EQ(d->angle, 0.0);
    EXPECT_TRUE(d->isDisc());

    d->velocity = Vector2(5.0, 0.0);
    // A speed of 5 over 0.02 moves the centre by 0.1 to x = 2.1, and the box has to follow without
    // a further call.
    d->integrate(0.02);
    EXPECT_DOUBLE_EQ(d->boxMin().x, 2.1 - 0.101);
}

TEST(DiscBody, DrawsItsCircleWithItsOwnColours) {
    DiscBody d(0.25, 1.5, 2.5, "", 0, 0.0, 1.0, Colour("red"), Colour("blue"));
    MockPainter painter;
    ::testing::InSequence order;
    EXPECT_CALL(painter, setPenColour(Colour("red")));
    EXPECT_CALL(painter, setBrushColour(Colour("blue")));
    // These three values are exact in both double and float, so narrowing them cannot upset the
    // match.
    EXPECT_CALL(painter, drawCircle(1.5f, 2.5f, 0.25f));
    d.draw(painter);
}

struct CellCase {
    int cells;
    // Where cell 0 starts, counter-clockwise from the body's angle.
    double cellOffset;
    double angle;
    double direction;  // of the rim vector
    int expected;
};

class DiscCellLookup : public ::testing::TestWithParam<CellCase> {};

// The cell is the share of a turn from cell 0's start to the rim direction, times the cell count,
// rounded down. With 8 cells starting at pi/8, direction 0 lies 1/16 turn before the start, which
// wraps to 15/16, and 15/16 * 8 = 7.5 gives cell 7.
TEST_P(DiscCellLookup, MapsRimDirectionsToCells) {
    const CellCase c = GetParam();
    auto d = disc(0.1, 0.0, 0.0, c.cells, c.cellOffset);
    d->angle = c.angle;
    const Vector2 rim(0.1 * std::cos(c.direction), 0.1 * std::sin(c.direction));
    EXPECT_EQ(d->cellFor(rim), c.expected);
}

// The body angle of 6.2 puts direction 0 about 6.59 radians before cell 0's start. That is more
// than one full turn, so adding a single turn would still leave a negative share; wrapped properly
// it is about 0.951, and times 8 gives cell 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscCellLookup,
    ::testing::Values(CellCase{8, pi / 8, 0.0, 0.0, 7},          // just below cell 0's start
                      CellCase{8, pi / 8, 0.0, pi / 4, 0},       // middle of cell 0
                      CellCase{8, pi / 8, 0.0, pi / 2 + 0.1, 1},  // cells run counter-clockwise
                      CellCase{8, pi / 8, 0.0, -pi / 2, 5},      // negative bearings wrap
                      CellCase{8, pi / 8, 0.0, pi, 3},           // atan2's upper end
                      CellCase{8, pi / 8, pi / 2, pi / 2 + pi / 4, 0},  // cells turn with the body
                      CellCase{8, pi / 8, 6.2, 0.0, 7},          // body angle near a full turn
                      CellCase{8, 0.0, 0.0, 0.0, 0},             // a cell start on the ray itself
                      CellCase{3, 0.0, 0.0, -1e-17, 0},          // t rounds up to 1, then wraps to 0
                      CellCase{0, 0.0, 0.0, 1.0, -1}));          // no cells

TEST(DiscBody, CellLookupAlwaysStaysInRange) {
    auto d = disc(0.1, 0.0, 0.0, 7, 0.3);
    // The directions run to about 3.43 radians either way, a little past half a turn, so the sweep
    // closes the circle. Taking the absolute value of k keeps the body angle from going negative
    // under fmod.
    for (int k = -2000; k <= 2000; ++k) {
        d->angle = std::fmod(std::abs(k) * 0.0123, 2 * pi);
        const double a = k * 0.001713;
        // The vector has length 1 although the radius is 0.1; the cell must depend on direction
        // alone.
        const int cell = d->cellFor(Vector2(std::cos(a), std::sin(a)));
        ASSERT_GE(cell, 0);
        ASSERT_LT(cell, 7);
    }
}

// The cell is the one the library's arc tangent gives, also for directions
// on a cell's edge and a rounding step to either side of it, where a cheap
// arc tangent cannot tell.
TEST(DiscBody, CellLookupDecidesAsTheLibrarysArcTangentDoes) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> turn(0.0, 2 * pi);
    for (const int cells : {1, 3, 8, 13, 1000}) {
        auto d = disc(0.1, 0.0, 0.0, cells, 0.37);
        for (int k = 0; k < 3000; ++k) {
            d->angle = turn(random);
            double direction = turn(random) - pi;
            if (k % 2 == 0) {
                // On an edge: the start of a cell, turned into (-π, π].
                const int edge = k % cells;
                // For 8 cells, angle 1 and edge 3 the sum is about 3.726, which remainder brings
                // to about -2.557.
                direction = std::remainder(0.37 + d->angle + edge * (2 * pi / cells), 2 * pi);
            }
            // The step is 2^-52, the spacing of doubles between 1 and 2. Between 2 and pi the
            // spacing is twice that, so a nudge of 1 may round away there and a nudge of 2 is
            // needed to reach the neighbouring value.
            for (const double nudge : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
                const double a = direction + nudge * std::ldexp(1.0, -52);
                const Vector2 rim(0.1 * std::cos(a), 0.1 * std::sin(a));
                // The bearing is taken from the rounded rim vector, not from a, because cos and
                // sin may already have shifted the direction across the edge.
                const double t = turnFraction(std::atan2(rim.y, rim.x), 0.37 + d->angle);
                ASSERT_EQ(d->cellFor(rim), static_cast<int>(std::floor(t * cells)))
                    << cells << " cells, direction " << a << ", angle " << d->angle;
            }
        }
    }
}

// Floor wall: normal (0, 1) through y = 0.
struct GapCase {
    double radius;
    double centreY;
    bool touches;
};

class DiscOnFloor : public ::testing::TestWithParam<GapCase> {};

TEST_P(DiscOnFloor, ContactWhenTheGapIsAtMostTheTolerance) {
    const GapCase c = GetParam();
    auto d = disc(c.radius, 1.0, c.centreY);
    // The wall's point is at x = 3 and the disc at x = 1: the wall is an endless line, so only the
    // distance along the normal counts.
    BorderBody floor(3.0, 0.0, 0.0, 1.0, "bottom border");
    ContactList list;
    EXPECT_EQ(d->collide(floor, &list), c.touches);
    EXPECT_EQ(list.size(), c.touches ? 1u : 0u);
    EXPECT_EQ(list.pointsOf(*d).size(), c.touches ? 1u : 0u);
    EXPECT_EQ(list.pointsOf(floor).size(), c.touches ? 1u : 0u);
}

// 2^-10 makes radius + tolerance exact, so the gap is exactly 0.002.
constexpr double exactRadius = 0.0009765625;

// The limit itself still touches, while the next double above it does not, which pins the
// comparison to at most rather than less than.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscOnFloor,
    ::testing::Values(GapCase{0.1, 0.1 + 0.75 * contactTolerance, true},
                      GapCase{0.1, 0.1 + 1.25 * contactTolerance, false},
                      GapCase{exactRadius, exactRadius + contactTolerance, true},
                      GapCase{exactRadius, std::nextafter(exactRadius + contactTolerance, 1.0),
                              false},
                      GapCase{0.1, 0.09, true},
                      GapCase{0.1, -0.5, true}));  // the whole half-plane behind is solid

TEST(DiscBody, BorderContactBuildsBothPointsAndTheChordOverlap) {
    auto d = disc(0.1, 1.0, 0.09, 8, pi / 8);
    BorderBody floor(3.0, 0.0, 0.0, 1.0, "bottom border");
    ContactList list;
    // The centre is 0.09 above the floor, so the disc of radius 0.1 sinks in by 0.01.
    ASSERT_TRUE(d->collideWithBorder(floor, &list));
    ASSERT_EQ(list.size(), 1u);
    const ContactPair& pair = list[0];
    EXPECT_EQ(pair.force, 0.0);
    EXPECT_EQ(pair.row, 0);
    // Half the chord cut by the wall, about 0.0436, times the depth of 0.01: the area of the
    // triangle on that chord, about 0.000436.
    EXPECT_NEAR(pair.overlap, std::sqrt(0.1 * 0.1 - 0.09 * 0.09) * 0.01, 1e-16);

    const ContactPoint& p = pair.first;
    EXPECT_EQ(p.body, d.get());
    EXPECT_EQ(p.owner, d.get());
    EXPECT_EQ(p.sign, 1);
    EXPECT_EQ(p.kind, 0);
    EXPECT_EQ(p.normal, Vector2(0.0, 1.0));
    // The arm runs from the centre to the disc's own rim, a full radius against the normal, not to
    // the wall 0.09 away. Negative zero compares equal to zero, so its sign is not checked.
    EXPECT_EQ(p.arm, Vector2(-0.0, -0.1));
    EXPECT_EQ(p.cell, 5);  // straight down: bearing -pi/2
    // Comparing addresses shows that the body's points are those inside the pair, not copies, so a
    // force written through one is seen through the other.
    EXPECT_EQ(&list.pointsOf(*d)[0], &p);

    const ContactPoint& q = pair.second;
    EXPECT_EQ(q.owner, &floor);
    EXPECT_EQ(q.sign, -1);
    EXPECT_EQ(q.arm, Vector2(0.0, 0.0));
    // Both points carry the same normal; the opposite direction of the second side is expressed by
    // its sign of -1.
    EXPECT_EQ(q.normal, Vector2(0.0, 1.0));
    EXPECT_EQ(q.cell, -1);
    EXPECT_EQ(&list.pointsOf(floor)[0], &q);
}

TEST(DiscBody, BorderContactFromEitherSideOfTheDispatchIsTheSame) {
    BorderBody wall(6.0, 2.0, -1.0, 0.0, "right border");
    auto d = disc(0.1, 5.95, 2.0);
    ContactList fromDisc;
    ContactList fromWall;
    EXPECT_TRUE(d->collide(wall, &fromDisc));
    // Whichever body is asked, the disc has to end up as the first side, since signs and normals
    // depend on that order.
    EXPECT_TRUE(wall.collide(*d, &fromWall));
    ASSERT_EQ(fromDisc.size(), 1u);
    ASSERT_EQ(fromWall.size(), 1u);
    for (const ContactList* list : {&fromDisc, &fromWall}) {
        EXPECT_EQ((*list)[0].first.body, d.get());
        EXPECT_EQ((*list)[0].second.body, &wall);
        // The centre is 0.05 from the wall, so the depth is 0.05 and half the chord about 0.0866,
        // giving about 0.00433.
        EXPECT_NEAR((*list)[0].overlap, std::sqrt(0.01 - 0.05 * 0.05) * 0.05, 1e-15);
    }
}

TEST(DiscBody, WithoutAListTestsOnlyAnswer) {
    auto a = disc(0.1, 0.0, 0.0);
    auto b = disc(0.1, 0.15, 0.0);
    auto far = disc(0.1, 1.0, 0.0);
    BorderBody floor(0.0, 0.0, 0.0, 1.0, "bottom border");
    EXPECT_TRUE(a->collide(*b, nullptr));
    EXPECT_FALSE(a->collide(*far, nullptr));
    EXPECT_TRUE(a->collide(floor, nullptr));
    // A null list must leave no trace on the bodies either, even where the answer was yes.
    EXPECT_FALSE(a->hasContactPoints());
    EXPECT_FALSE(b->hasContactPoints());
    EXPECT_FALSE(floor.hasContactPoints());
}

struct PairCase {
    double distance;
    bool touches;
};

class DiscPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(DiscPair, ContactWhenTheGapIsAtMostTheTolerance) {
    const PairCase c = GetParam();
    // 2^-11 each: the sum of radii plus the tolerance is exact.
    auto a = disc(0.00048828125, 0.0, 1.0);
    auto b = disc(0.00048828125, c.distance, 1.0);
    ContactList list;
    EXPECT_EQ(b->collide(*a, &list), c.touches);
    EXPECT_EQ(list.size(), c.touches ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiscPair,
                         ::testing::Values(PairCase{0.0009765625 + contactTolerance, true},
                                           PairCase{std::nextafter(0.0009765625 + contactTolerance,
                                                                   1.0),
                                                    false},
                                           PairCase{0.0009765625, true},
                                           PairCase{0.0, true}));

TEST(DiscBody, DiscContactNormalPointsFromTheOtherDiscTowardsThisOne) {
    auto a = disc(0.1, 1.0, 1.0, 8, pi / 8);
    auto b = disc(0.1, 1.0, 1.19, 8, pi / 8);
    ContactList list;
    // b's collide asks a to run the test: a is the first side.
    ASSERT_TRUE(b->collide(*a, &list));
    ASSERT_EQ(list.size(), 1u);
    const ContactPair& pair = list[0];
    EXPECT_EQ(pair.first.body, a.get());
    EXPECT_EQ(pair.second.body, b.get());
    EXPECT_EQ(pair.first.sign, 1);
    EXPECT_EQ(pair.second.sign, -1);
    // The normal runs from b down to a, and each arm reaches from its own centre towards the other
    // disc: up for a, down for b.
    EXPECT_NEAR(pair.first.normal.y, -1.0, 1e-15);
    EXPECT_EQ(pair.first.normal, pair.second.normal);
    EXPECT_NEAR(pair.first.arm.y, 0.1, 1e-15);
    EXPECT_NEAR(pair.second.arm.y, -0.1, 1e-15);
    EXPECT_EQ(pair.first.cell, 1);   // a is touched above (bearing pi/2)
    EXPECT_EQ(pair.second.cell, 5);  // b below (bearing -pi/2)
    const double gap = (1.19 - 1.0) - 0.1 - 0.1;
    // Gap and distance are worked out from the coordinates in these very steps, since the
    // comparison is exact and a literal 0.19 could differ in the last bit.
    EXPECT_EQ(pair.overlap, ContactGeometry::lensOverlap(gap, std::sqrt((1.19 - 1.0) * (1.19 - 1.0)),
                                                         0.1, 0.1));
    const double f = (-0.19) * (-0.19) * 0.01 * 0.01;
    EXPECT_NEAR(pair.overlap, std::sqrt(f) * 0.01 / 0.38, 1e-12);
}

TEST(DiscBody, CoincidentCentresUseAFixedFiniteNormal) {
    auto a = disc(0.1, 2.0, 2.0);
    auto b = disc(0.1, 2.0, 2.0);
    ContactList list;
    ASSERT_TRUE(a->collide(*b, &list));
    ASSERT_EQ(list.size(), 1u);
    // With no distance between the centres there is no direction to normalise, and dividing by it
    // would give NaN. A fixed axis stands in, and the overlap is a whole disc's area, about
    // 0.0314.
    EXPECT_EQ(list[0].first.normal, Vector2(1.0, 0.0));
    EXPECT_EQ(list[0].first.arm, Vector2(-0.1, -0.0));
    EXPECT_EQ(list[0].second.arm, Vector2(0.1, 0.0));
    EXPECT_EQ(list[0].overlap, 0.1 * 0.1 * pi);
    EXPECT_TRUE(std::isfinite(list[0].first.lever));
}

TEST(DiscBody, TouchCellsSumForcesAndSaturate) {
    auto d = disc(0.1, 0.0, 0.0, 8, pi / 8, 0.5);
    BorderBody floor(0.0, -0.1, 0.0, 1.0, "bottom border");
    ContactList list;
    // Repeated collisions are not merged: each call adds another contact, which gives three points
    // on one cell.
    for (int i = 0; i < 3; ++i) d->collide(floor, &list);
    auto points = list.pointsOf(*d);
    ASSERT_EQ(points.size(), 3u);
    const int cell = points[0].cell;
    points[0].force = 0.1;
    d->senseContact(points[0]);
    // Forces are divided by the sensor scale of 0.5: 0.1 adds 0.2, then 0.2 adds 0.4, and 0.3
    // would bring the sum to 1.2 but it stops at 1.
    EXPECT_DOUBLE_EQ(d->sensors()[cell], 0.2);
    points[1].force = 0.2;
    d->senseContact(points[1]);
    EXPECT_DOUBLE_EQ(d->sensors()[cell], 0.6000000000000001);
    points[2].force = 0.3;
    d->senseContact(points[2]);
    EXPECT_EQ(d->sensors()[cell], 1.0);
    for (int k = 0; k < 8; ++k) {
        if (k != cell) {
            EXPECT_EQ(d->sensors()[k], 0.0);
        }
    }

    // A cell of -1 means no cell and must be skipped, not used as an index. The sensor is zeroed
    // first so that a stray addition would show.
    points[0].cell = -1;
    BodyTestAccess::setSensor(*d, cell, 0.0);
    d->senseContact(points[0]);
    EXPECT_EQ(d->sensors()[cell], 0.0);

    // Clearing goes through the disc, yet the list then reports no points for it as well.
    d->clearContacts();
    EXPECT_FALSE(d->hasContactPoints());
    EXPECT_TRUE(list.pointsOf(*d).empty());
    EXPECT_THAT(d->sensors(), ::testing::Each(0.0));
}

TEST(DiscBody, WithoutCellsTouchesReportNoCell) {
    auto d = disc(0.1, 0.0, 0.0);
    BorderBody floor(0.0, -0.1, 0.0, 1.0, "bottom border");
    ContactList list;
    d->collide(floor, &list);
    EXPECT_EQ(list[0].first.cell, -1);
    EXPECT_TRUE(d->sensors().empty());
    list[0].first.force = 3.0;
    // Even a point with a force has nowhere to go here, so the update must cope with an empty
    // sensor array.
    d->updateSensors(list);
    EXPECT_TRUE(d->sensors().empty());
}

TEST(DiscBody, PickHitsTheDiscAndReturnsTheOffsetInItsOwnFrame) {
    auto d = disc(0.5, 1.0, 1.0);
    // Starting from 9 makes it visible that a hit overwrites the offset.
    Vector2 offset(9.0, 9.0);
    const Body* picked = nullptr;
    EXPECT_TRUE(d->pick(Vector2(1.5, 1.0), offset, picked));  // on the rim
    EXPECT_EQ(picked, d.get());
    EXPECT_EQ(offset, Vector2(0.5, 0.0));

    d->angle = pi / 2;
    picked = nullptr;
    // The point lies 0.25 above the centre; turned back by the body's quarter turn, that becomes
    // 0.25 along its own x axis. A tolerance is needed because cos(pi / 2) is not exactly zero in
    // doubles.
    EXPECT_TRUE(d->pick(Vector2(1.0, 1.25), offset, picked));
    EXPECT_NEAR(offset.x, 0.25, 1e-15);
    EXPECT_NEAR(offset.y, 0.0, 1e-15);

    picked = nullptr;
    // Just 1e-7 beyond the rim is already a miss, and a miss leaves the picked pointer untouched.
    EXPECT_FALSE(d->pick(Vector2(1.0, 1.5000001), offset, picked));
    EXPECT_EQ(picked, nullptr);
}

}  // namespace

}  // namespace orbilon
