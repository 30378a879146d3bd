/*
 * Checks the contacts a capsule makes with a border and with a disc. Against the floor, a lying
 * capsule gives a pair at each end and a standing or tilted one a single pair at its lower end; a
 * disc gives one pair, off a side or a cap. The capsule's point comes first whichever body starts
 * the collision, with the normal pointing towards the capsule. Calls without a list give the same
 * answer but leave no points on the bodies, which is why bodies are cleared between the two kinds
 * of call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactGeometry.h>
#include <orbilon/model/DiscBody.h>

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double depth = 0.01;

// 3 cells per side and 3 per cap: left 0-2, minus cap 3-5, right 6-8, plus cap 9-11.
std::unique_ptr<CapsuleBody> makeCapsule(double halfLength, double radius, double x, double y,
                                         double angle, int sideSensors = 3, int capSensors = 3) {
    return std::make_unique<CapsuleBody>(halfLength, radius, x, y, angle, "capsule", sideSensors,
                                         capSensors, 0.5, blackColour, whiteColour);
}

// Six cells: cell k covers directions from k * 60 degrees.
std::unique_ptr<DiscBody> makeDisc(double radius, double x, double y) {
    // The direction that picks the cell runs from the disc's centre to the contact, so a disc
    // touched from below answers 270 / 60, cell 4.
    return std::make_unique<DiscBody>(radius, x, y, "", 6, 0.0, 0.5, blackColour, whiteColour);
}

Vector2 worldPoint(const ContactPoint& p) { return p.body->position + p.arm; }

void expectNear(const Vector2& actual, const Vector2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

// The capsule's point first with sign +1, the other's second with sign -1.
void expectPairConventions(const ContactList& list, Body& capsule, Body& other) {
    for (const ContactPair& pair : list) {
        EXPECT_EQ(pair.first.owner, &capsule);
        EXPECT_EQ(pair.first.sign, 1);
        EXPECT_EQ(pair.second.owner, &other);
        EXPECT_EQ(pair.second.sign, -1);
        EXPECT_EQ(pair.first.normal, pair.second.normal);
        EXPECT_NEAR(pair.first.normal.length(), 1.0, 1e-15);
        EXPECT_EQ(pair.force, 0.0);
        EXPECT_EQ(pair.row, 0);
    }
}

// ---- borders ----

struct FloorContact : testing::Test {
    // The surface is the line y = 0 with its normal pointing up, so a lying capsule's gap is its
    // centre height minus its radius. The fixture builds a new floor for each test.
    BorderBody floor{0.0, 0.0, 0.0, 1.0, "bottom border"};
};

TEST_F(FloorContact, LyingFlatGivesOnePairAtEachEndWithTheRightSideAsSpan) {
    const double l = 0.5, r = 0.1;
    struct Case {
        double y0;
        bool touching;
        double overlap;
    };
    // The gaps are -0.01, 0.0015 and 0.0025 against a tolerance of 0.002. The middle one counts as
    // touching although nothing overlaps, so pairs with zero overlap are valid. When sunk, each
    // pair gets half of the strip: 0.01 * 1.0 / 2 = 0.005.
    const Case cases[] = {
        {r - depth, true, depth * l},
        {r + 0.75 * contactTolerance, true, 0.0},
        {r + 1.25 * contactTolerance, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y0);
        auto capsule = makeCapsule(l, r, 1.0, c.y0, 0.0);
        ContactList list;
        ASSERT_EQ(capsule->collideWithBorder(floor, &list), c.touching);
        if (!c.touching) {
            EXPECT_TRUE(list.empty());
            EXPECT_FALSE(capsule->hasContactPoints());
            continue;
        }
        ASSERT_EQ(list.size(), 2u);
        expectPairConventions(list, *capsule, floor);
        for (const ContactPair& pair : list) {
            EXPECT_NEAR(pair.overlap, c.overlap, 1e-15);
            EXPECT_EQ(pair.first.normal, Vector2(0.0, 1.0));
            EXPECT_EQ(pair.first.kind, 1);
            // The border's own point has no arm and names no sensor cell.
            EXPECT_EQ(pair.second.arm, Vector2(0.0, 0.0));
            EXPECT_EQ(pair.second.cell, -1);
        }
        // The pair at the plus end comes first, and the two pairs run over the side's cells in
        // opposite directions.
        expectNear(worldPoint(list[0].first), Vector2(1.0 + l, c.y0 - r));
        expectNear(worldPoint(list[1].first), Vector2(1.0 - l, c.y0 - r));
        EXPECT_EQ(list[0].first.cell, 8);  // the plus end of the right side
        EXPECT_EQ(list[0].first.endCell, 6);
        EXPECT_EQ(list[1].first.cell, 6);
        EXPECT_EQ(list[1].first.endCell, 8);
    }
}

TEST_F(FloorContact, StandingOnOneEndGivesOnePairAtThatEnd) {
    const double l = 0.5, r = 0.1;
    struct Case {
        const char* what;
        double angle;
        double gap;
        int capSensors;
        int cell;
    };
    // Cap cells span 120 degrees. The minus cap starts at the capsule's left, 90 degrees from the
    // axis. Upright, straight down is 90 degrees past that start, cell 3; tilted by 45 degrees it
    // is 135 degrees past it, cell 4.
    const Case cases[] = {
        {"minus end down", pi / 2, -depth, 3, 3},
        {"plus end down", 3 * pi / 2, -depth, 3, 9},
        {"no cap sensors", pi / 2, -depth, 0, -1},
        {"just touching", pi / 2, 0.75 * contactTolerance, 3, 3},
        {"tilted", pi / 4, -depth, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lower core end hangs this far below the centre, so adding it puts that end at r +
        // gap above the floor. Upright and sunk, the centre is at 0.5 + 0.1 - 0.01 = 0.59.
        const double lift = l * std::fabs(std::sin(c.angle));
        auto capsule = makeCapsule(l, r, 1.0, lift + r + c.gap, c.angle, 3, c.capSensors);
        ContactList list;
        ASSERT_TRUE(capsule->collideWithBorder(floor, &list));
        ASSERT_EQ(list.size(), 1u);
        expectPairConventions(list, *capsule, floor);
        const ContactPair& pair = list[0];
        // A capsule that only touches within the tolerance has a positive gap, which must count as
        // no depth.
        const double sunk = std::min(c.gap, 0.0);
        // Depth times half the chord that the floor cuts from the cap: 0.01 * sqrt(0.01 - 0.0081),
        // about 0.00044.
        EXPECT_NEAR(pair.overlap, -sunk * std::sqrt(r * r - (r + sunk) * (r + sunk)), 1e-12);
        EXPECT_EQ(pair.first.kind, 0);
        EXPECT_EQ(pair.first.cell, c.cell);
        // Past pi the plus end is the lower one, otherwise the minus end, whose offset from the
        // centre has the opposite sign.
        const Vector2 lowEnd(1.0 + l * std::cos(c.angle) * (c.angle > pi ? 1 : -1), r + c.gap);
        expectNear(worldPoint(pair.first), Vector2(lowEnd.x, c.gap));
    }
}

TEST_F(FloorContact, AGapOfExactlyTheToleranceIsNoContact) {
    // 0.004 - 0.002 is exactly the tolerance.
    auto capsule = makeCapsule(0.5, 0.002, 1.0, 0.004, 0.0);
    // The comparison with the tolerance is strict: a gap equal to it is already out.
    EXPECT_FALSE(capsule->collideWithBorder(floor, nullptr));
}

TEST_F(FloorContact, WithoutAListOnlyAnswers) {
    // Sunk, within the tolerance and beyond it, with gaps of -0.01, 0.0015 and 0.0025.
    for (double y0 : {0.09, 0.1015, 0.1025}) {
        auto capsule = makeCapsule(0.5, 0.1, 1.0, y0, 0.0);
        ContactList list;
        const bool answer = capsule->collideWithBorder(floor, &list);
        // Both bodies have to be cleared, or the checks below would find the points of the first
        // call. The floor is also shared by all three rounds.
        capsule->clearContacts();
        floor.clearContacts();
        EXPECT_EQ(capsule->collideWithBorder(floor, nullptr), answer);
        EXPECT_FALSE(capsule->hasContactPoints());
        EXPECT_FALSE(floor.hasContactPoints());
    }
}

TEST_F(FloorContact, EitherOrderOfDispatchBuildsTheCapsulesContact) {
    auto capsule = makeCapsule(0.5, 0.1, 1.0, 0.09, 0.0);
    ContactList list;
    EXPECT_TRUE(floor.collide(*capsule, &list));
    EXPECT_TRUE(capsule->collide(floor, &list));
    // Two calls with two pairs each, added to the same list.
    ASSERT_EQ(list.size(), 4u);
    expectPairConventions(list, *capsule, floor);
}

// ---- discs ----

TEST(CapsuleDiscContact, DiscsOffTheSidesAndCaps) {
    const double l = 0.5, r = 0.1, big = 0.2;
    const double reach = r + big - depth;
    const double diagonal = std::sqrt(0.5);
    struct Case {
        const char* what;
        Vector2 centre;
        Vector2 normal;
        Vector2 capsulePoint;  // world position
        int capsuleCell;
        int discCell;
        double overlap;
    };
    // The side is a straight line to the disc, so the overlap is the piece a chord cuts off, with
    // the chord 0.19 from the disc's centre. The capsule's radius plays no part in it.
    const double sideOverlap = ContactGeometry::chordOverlap(-depth, big, big - depth);
    // A cap is round, so the overlap is a lens of two circles whose centres are 0.29 apart.
    const double capOverlap = ContactGeometry::lensOverlap(-depth, reach, r, big);
    // On the left side 0.1 lies 0.4 from the plus end, or 1.2 cells of a third each, hence cell 1.
    // On the right side -0.3 lies 0.2 from the minus end, hence cell 6. The diagonal disc is met
    // 135 degrees past the minus cap's start, in its second cell, 4.
    const Case cases[] = {
        {"above the left side", {0.1, reach}, {0, -1}, {0.1, r}, 1, 4, sideOverlap},
        {"below the right side", {-0.3, -reach}, {0, 1}, {-0.3, -r}, 6, 1, sideOverlap},
        {"off the plus end", {l + reach, 0}, {-1, 0}, {l + r, 0}, 9, 3, capOverlap},
        {"off the minus end, diagonally",
         {-l - reach * diagonal, -reach * diagonal},
         {diagonal, diagonal},
         {-l - r * diagonal, -r * diagonal},
         4,
         0,
         capOverlap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto capsule = makeCapsule(l, r, 0.0, 0.0, 0.0);
        auto disc = makeDisc(big, c.centre.x, c.centre.y);
        ContactList list;
        ASSERT_TRUE(capsule->collideWithDisc(*disc, &list));
        ASSERT_EQ(list.size(), 1u);
        expectPairConventions(list, *capsule, *disc);
        const ContactPair& pair = list[0];
        expectNear(pair.first.normal, c.normal);
        expectNear(worldPoint(pair.first), c.capsulePoint);
        // The normal points from the disc to the capsule, so one radius along it leads to the
        // disc's surface.
        expectNear(worldPoint(pair.second), c.centre + c.normal * big);
        EXPECT_EQ(pair.first.cell, c.capsuleCell);
        EXPECT_EQ(pair.second.cell, c.discCell);
        EXPECT_NEAR(pair.overlap, c.overlap, 1e-12);
        EXPECT_GT(pair.overlap, 0.0);

        capsule->clearContacts();
        disc->clearContacts();
        EXPECT_TRUE(capsule->collideWithDisc(*disc, nullptr));
        EXPECT_FALSE(capsule->hasContactPoints());
        EXPECT_FALSE(disc->hasContactPoints());
    }
}

TEST(CapsuleDiscContact, OutOfToleranceGivesNothing) {
    struct Case {
        const char* what;
        double l, r, big;
        Vector2 centre;
    };
    // In the corner case the disc's centre is only 0.25 above the core's line, less than the reach
    // of 0.302, but it is 0.354 from the core's end.
    const Case cases[] = {
        // 0.006 - 0.002 - 0.002 is exactly the tolerance.
        {"side, gap of exactly the tolerance", 0.5, 0.002, 0.002, {0.1, 0.006}},
        {"side", 0.5, 0.1, 0.2, {0.0, 0.3 + 1.25 * contactTolerance}},
        // Within reach of the core's line, but off the cap's corner.
        {"beyond the cap's corner", 0.5, 0.1, 0.2, {0.5 + 0.25, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto capsule = makeCapsule(c.l, c.r, 0.0, 0.0, 0.0);
        auto disc = makeDisc(c.big, c.centre.x, c.centre.y);
        ContactList list;
        EXPECT_FALSE(capsule->collideWithDisc(*disc, &list));
        EXPECT_FALSE(capsule->collideWithDisc(*disc, nullptr));
        EXPECT_TRUE(list.empty());
    }
}

TEST(CapsuleDiscContact, EitherOrderOfDispatchBuildsTheCapsulesContact) {
    auto capsule = makeCapsule(0.5, 0.1, 0.0, 0.0, 0.0);
    auto disc = makeDisc(0.2, 0.0, 0.29);
    ContactList list;
    EXPECT_TRUE(disc->collide(*capsule, &list));
    EXPECT_TRUE(capsule->collide(*disc, &list));
    // One pair from each call; the capsule comes first even where the disc started the collision.
    ASSERT_EQ(list.size(), 2u);
    expectPairConventions(list, *capsule, *disc);
}

// A disc centred on the core gives no direction: the capsule is pushed
// towards its left, the disc towards the capsule's right.
TEST(CapsuleDiscContact, DiscCentredOnTheCoreGetsTheCapsulesLeftAsNormal) {
    auto capsule = makeCapsule(0.5, 0.1, 0.0, 0.0, 0.0);
    auto disc = makeDisc(0.2, 0.2, 0.0);
    ContactList list;
    ASSERT_TRUE(capsule->collideWithDisc(*disc, &list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].first.normal, Vector2(0.0, 1.0));
    EXPECT_TRUE(std::isfinite(list[0].first.lever));
    EXPECT_TRUE(std::isfinite(list[0].second.lever));
    // The gap is 0 - 0.1 - 0.2 = -0.3. The chord's distance is 0 - 0.1, negative because the
    // disc's centre has passed the side's line, so more than half of the disc is cut off.
    EXPECT_NEAR(list[0].overlap, ContactGeometry::chordOverlap(-0.3, 0.2, -0.1), 1e-15);
}

}  // namespace

}  // namespace orbilon
