/*
 * Checks the contact between two capsules by placing them in poses whose answer can be worked out
 * by hand. The pose decides the kind of contact: facing ends, an end against a side and crossing
 * cores give one pair, while nearly parallel cores that share a stretch give two, one at each end
 * of it. Tests that find a contact check the shared conventions first, then the points, cells and
 * overlap of their own case. The capsule whose method is called is A, and the normal points from B
 * towards A, so swapping the two flips it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactGeometry.h>

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;
// How far the surfaces are sunk into each other where a case should clearly touch.
constexpr double depth = 0.01;

// 3 cells per side and 3 per cap: left 0-2, minus cap 3-5, right 6-8, plus cap 9-11.
std::unique_ptr<CapsuleBody> makeCapsule(double halfLength, double radius, double x, double y,
                                         double angle) {
    return std::make_unique<CapsuleBody>(halfLength, radius, x, y, angle, "capsule", 3, 3, 0.5,
                                         blackColour, whiteColour);
}

// The arm is an offset in world axes, so it is added to the position without turning it.
Vector2 worldPoint(const ContactPoint& p) { return p.body->position + p.arm; }

// A's points first with sign +1, B's second with sign -1, one unit normal.
void expectPairConventions(const ContactList& list, CapsuleBody& a, CapsuleBody& b) {
    // An empty list passes this loop unseen, so callers assert the number of pairs, or at least
    // that there is one, beforehand.
    for (const ContactPair& pair : list) {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(pair.twoSided);
        EXPECT_EQ(pair.first.body, &a);
        EXPECT_EQ(pair.first.owner, &a);
        EXPECT_EQ(pair.first.sign, 1);
        EXPECT_EQ(pair.second.body, &b);
        EXPECT_EQ(pair.second.owner, &b);
        EXPECT_EQ(pair.second.sign, -1);
        EXPECT_EQ(pair.first.normal, pair.second.normal);
        EXPECT_NEAR(pair.first.normal.length(), 1.0, 1e-15);
        // A new pair carries no force and row 0.
        EXPECT_EQ(pair.force, 0.0);
        EXPECT_EQ(pair.row, 0);
    }
    // Each pair holds one point of either capsule, so both counts must equal the number of pairs.
    EXPECT_EQ(list.pointsOf(a).size(), list.size());
    EXPECT_EQ(list.pointsOf(b).size(), list.size());
}

void expectNear(const Vector2& actual, const Vector2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

// Asked without a list, the test answers alike and makes no points.
void expectSameAnswerWithoutList(CapsuleBody& a, CapsuleBody& b, bool expected) {
    // The capsules must hold no points when this is called, or the two checks below would see
    // those of an earlier contact. Callers that have already built contacts clear both first.
    EXPECT_EQ(a.collideWithCapsule(b, nullptr), expected);
    EXPECT_FALSE(a.hasContactPoints());
    EXPECT_FALSE(b.hasContactPoints());
}

TEST(CapsuleCapsuleContact, FarApartOrJustOutOfToleranceGivesNothing) {
    struct Case {
        const char* what;
        double ax, ay, aAngle;
    };
    // Half-lengths, radii and tolerance added up: the greatest centre distance at which two such
    // capsules could still touch, whatever their angles.
    const double reach = 0.3 + 0.5 + 0.15 + 0.1 + contactTolerance;
    // In the first case the capsules are really about 0.3 apart; only the distance of the centres
    // sits at the limit. The added 1e-12 keeps rounding from bringing a gap back under the
    // tolerance.
    const Case cases[] = {
        {"centres beyond reach", 0.0, reach, pi / 2},
        {"end to end, gap 0.002", 0.5 + 0.3 + 0.1 + 0.15 + contactTolerance, 0.0, 0.0},
        {"side by side, gap 0.002", 0.0, 0.1 + 0.15 + contactTolerance + 1e-12, 0.0},
        {"T-shape, gap 0.002", 0.1, 0.5 + 0.1 + 0.15 + contactTolerance + 1e-12, pi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = makeCapsule(0.5, 0.1, c.ax, c.ay, c.aAngle);
        auto b = makeCapsule(0.3, 0.15, 0.0, 0.0, 0.0);
        ContactList list;
        EXPECT_FALSE(a->collideWithCapsule(*b, &list));
        EXPECT_TRUE(list.empty());
        expectSameAnswerWithoutList(*a, *b, false);
    }
}

TEST(CapsuleCapsuleContact, EndToEndGivesOneLensPairBetweenTheFacingCaps) {
    const double la = 0.5, ra = 0.1, lb = 0.3, rb = 0.15;
    struct Case {
        double side;    // +1: A beyond B along +x; -1: A before B
        double bAngle;  // B turned by pi reverses its ends
        int aCell;
        int bCell;
    };
    // The facing cap depends on which side A is and how B is turned. Each cap cell spans 120
    // degrees and straight out lies 90 degrees past the start, so the cap's first cell is hit: 3
    // on a minus cap, 9 on a plus cap.
    const Case cases[] = {
        {1.0, 0.0, 3, 9}, {1.0, pi, 3, 3}, {-1.0, 0.0, 9, 3}, {-1.0, pi, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << ", B at " << c.bAngle);
        // The centres are 0.5 + 0.3 + 0.1 + 0.15 - 0.01 = 1.04 apart.
        auto a = makeCapsule(la, ra, c.side * (la + lb + ra + rb - depth), 0.0, 0.0);
        auto b = makeCapsule(lb, rb, 0.0, 0.0, c.bAngle);
        ContactList list;
        ASSERT_TRUE(a->collideWithCapsule(*b, &list));
        ASSERT_EQ(list.size(), 1u);
        expectPairConventions(list, *a, *b);
        const ContactPair& pair = list[0];
        expectNear(pair.first.normal, Vector2(c.side, 0.0));
        // Each point is the tip of its own cap. For side +1, A's tip is at 1.04 - 0.6 = 0.44 and
        // B's at 0.45, so the tips have passed each other by the depth.
        expectNear(worldPoint(pair.first), Vector2(c.side * (lb + rb - depth), 0.0));
        expectNear(worldPoint(pair.second), Vector2(c.side * (lb + rb), 0.0));
        EXPECT_EQ(pair.first.kind, 0);
        EXPECT_EQ(pair.first.cell, c.aCell);
        EXPECT_EQ(pair.second.cell, c.bCell);
        // The cap centres are 0.24 apart, less than the radii's sum of 0.25, so the overlap is
        // that of two circles forming a lens.
        EXPECT_NEAR(pair.overlap,
                    ContactGeometry::lensOverlap(-depth, ra + rb - depth, ra, rb), 1e-12);
        EXPECT_GT(pair.overlap, 0.0);
    }
}

// Collinear cores that meet at one point share no stretch: one end-to-end
// pair whichever capsule runs the test, parting them along the line.
TEST(CapsuleCapsuleContact, CoresMeetingAtOnePointAreEndToEndInEitherOrder) {
    auto left = makeCapsule(0.5, 0.25, 0.0, 0.0, 0.0);
    auto right = makeCapsule(0.5, 0.25, 1.0, 0.0, 0.0);
    for (const bool leftFirst : {true, false}) {
        SCOPED_TRACE(leftFirst ? "left runs the test" : "right runs the test");
        CapsuleBody& a = leftFirst ? *left : *right;
        CapsuleBody& b = leftFirst ? *right : *left;
        ContactList list;
        ASSERT_TRUE(a.collideWithCapsule(b, &list));
        ASSERT_EQ(list.size(), 1u);
        expectPairConventions(list, a, b);
        // Here the cap centres coincide, and the overlap is pi times the product of the radii.
        EXPECT_EQ(list[0].overlap, 0.25 * 0.25 * pi);
        EXPECT_EQ(list[0].first.normal, Vector2(leftFirst ? -1.0 : 1.0, 0.0));
        // A's point is the tip of its cap beyond the meeting point x = 0.5: 0.75 for the left
        // capsule, 0.25 for the right one.
        expectNear(worldPoint(list[0].first), Vector2(leftFirst ? 0.75 : 0.25, 0.0));
        // The capsules outlive this round's list, so their points are removed before the roles are
        // swapped.
        a.clearContacts();
        b.clearContacts();
    }
}

TEST(CapsuleCapsuleContact, SideBySideGivesTwoPairsAtTheEndsOfTheSharedStretch) {
    const double ra = 0.1, rb = 0.15;
    struct Case {
        const char* what;
        double la, lb, ax, bAngle;
        double low, high;  // the shared stretch in world x
        int a1, a2, b1, b2;
    };
    // In the first case A's core covers -0.2 to 0.8 and B's -0.5 to 0.5, which share -0.2 to 0.5.
    // On A that is -0.5 to 0.2 along the core, cells 6 to 8. B's left side counts the other way,
    // so its cells run from 2 to 0. Turned by pi, B shows its right side, with cells 8 to 6.
    const Case cases[] = {
        {"A further along", 0.5, 0.5, 0.3, 0.0, -0.2, 0.5, 6, 8, 2, 0},
        {"A covers B", 0.5, 0.25, 0.1, 0.0, -0.25, 0.25, 6, 7, 2, 0},
        {"B covers A", 0.25, 0.5, 0.1, 0.0, -0.15, 0.35, 6, 8, 1, 0},
        {"A further back", 0.5, 0.5, -0.3, 0.0, -0.5, 0.2, 6, 8, 2, 0},
        {"A further along, B turned", 0.5, 0.5, 0.3, pi, -0.2, 0.5, 6, 8, 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double ay = ra + rb - depth;
        auto a = makeCapsule(c.la, ra, c.ax, ay, 0.0);
        auto b = makeCapsule(c.lb, rb, 0.0, 0.0, c.bAngle);
        ContactList list;
        ASSERT_TRUE(a->collideWithCapsule(*b, &list));
        ASSERT_EQ(list.size(), 2u);
        expectPairConventions(list, *a, *b);
        const double w = c.high - c.low;
        for (const ContactPair& pair : list) {
            expectNear(pair.first.normal, Vector2(0.0, 1.0));
            // The overlap is a strip of depth times width, split evenly between the two pairs: 0.5
            // * 0.01 * 0.7 = 0.0035 in the first case.
            EXPECT_NEAR(pair.overlap, 0.5 * depth * w, 1e-12);
            EXPECT_EQ(pair.first.kind, 1);
            EXPECT_EQ(pair.second.kind, 1);
        }
        expectNear(worldPoint(list[0].first), Vector2(c.low, ay - ra));
        expectNear(worldPoint(list[0].second), Vector2(c.low, rb));
        expectNear(worldPoint(list[1].first), Vector2(c.high, ay - ra));
        expectNear(worldPoint(list[1].second), Vector2(c.high, rb));
        EXPECT_EQ(list[0].first.cell, c.a1);
        EXPECT_EQ(list[0].first.endCell, c.a2);
        EXPECT_EQ(list[0].second.cell, c.b1);
        EXPECT_EQ(list[0].second.endCell, c.b2);
        // The second pair names the same cells in reverse. As a span's force ramps up from its
        // first cell to its last, two equal forces give 0, k, 2k and 2k, k, 0, an even 2k per
        // cell.
        EXPECT_EQ(list[1].first.cell, c.a2);
        EXPECT_EQ(list[1].first.endCell, c.a1);
        EXPECT_EQ(list[1].second.cell, c.b2);
        EXPECT_EQ(list[1].second.endCell, c.b1);
        a->clearContacts();
        b->clearContacts();
        expectSameAnswerWithoutList(*a, *b, true);
    }
}

TEST(CapsuleCapsuleContact, CrossingCoresGiveOnePairAtTheCrossing) {
    const double ra = 0.1, rb = 0.15;
    auto a = makeCapsule(0.5, ra, 0.0, 0.0, 0.0);
    auto b = makeCapsule(0.3, rb, 0.1, 0.05, pi / 2);
    ContactList list;
    ASSERT_TRUE(a->collideWithCapsule(*b, &list));
    ASSERT_EQ(list.size(), 1u);
    expectPairConventions(list, *a, *b);
    const ContactPair& pair = list[0];
    // The two bands, 0.2 and 0.3 wide, cross in a rectangle of area 0.06.
    EXPECT_NEAR(pair.overlap, 4.0 * ra * rb, 1e-15);
    // Both points are the crossing itself, on the cores.
    expectNear(worldPoint(pair.first), Vector2(0.1, 0.0));
    expectNear(worldPoint(pair.second), Vector2(0.1, 0.0));
    // Each core is pushed towards the end nearer the crossing.
    expectNear(pair.first.normal, Vector2(-std::sqrt(0.5), -std::sqrt(0.5)));
    // Cell 9 belongs to A's plus cap, whose core end is 0.4 from the crossing, and cell 5 to B's
    // minus cap, 0.25 from it. The opposite ends are farther away, at 0.6 and 0.35.
    EXPECT_EQ(pair.first.cell, 9);
    EXPECT_EQ(pair.second.cell, 5);
    a->clearContacts();
    b->clearContacts();
    expectSameAnswerWithoutList(*a, *b, true);
}

TEST(CapsuleCapsuleContact, EndAgainstSideTakesTheEndOfAAndASideCellOfB) {
    const double la = 0.3, ra = 0.1, rb = 0.15;
    // A stands upright with its centre at 0.54, so its lower core end is at 0.24 and its tip at
    // 0.14, just under B's upper surface at 0.15.
    auto a = makeCapsule(la, ra, 0.1, la + ra + rb - depth, pi / 2);
    auto b = makeCapsule(0.5, rb, 0.0, 0.0, 0.0);
    ContactList list;
    ASSERT_TRUE(a->collideWithCapsule(*b, &list));
    ASSERT_EQ(list.size(), 1u);
    expectPairConventions(list, *a, *b);
    const ContactPair& pair = list[0];
    expectNear(pair.first.normal, Vector2(0.0, 1.0));
    expectNear(worldPoint(pair.first), Vector2(0.1, rb - depth));
    expectNear(worldPoint(pair.second), Vector2(0.1, rb));
    EXPECT_EQ(pair.first.cell, 3);   // A's minus cap, straight out
    EXPECT_EQ(pair.second.cell, 1);  // B's left side, middle third
    // The side counts like a circle around the nearest point of B's core, so the value is the same
    // as for two caps 0.24 apart.
    EXPECT_NEAR(pair.overlap, ContactGeometry::lensOverlap(-depth, ra + rb - depth, ra, rb),
                1e-12);

    // The same touch seen from B: B's side against A's end.
    ContactList swapped;
    ASSERT_TRUE(b->collideWithCapsule(*a, &swapped));
    ASSERT_EQ(swapped.size(), 1u);
    expectNear(swapped[0].first.normal, Vector2(0.0, -1.0));
    EXPECT_EQ(swapped[0].first.cell, 1);
    EXPECT_EQ(swapped[0].second.cell, 3);
    EXPECT_NEAR(swapped[0].overlap, pair.overlap, 1e-12);
}

TEST(CapsuleCapsuleContact, ParallelMarginDecidesBetweenOneAndTwoPairs) {
    struct Case {
        double margin;  // 1 - cos of the angle between the cores
        std::size_t pairs;
    };
    // The limit lies between these margins, which are angles of about 0.77 and 0.85 degrees.
    for (const Case& c : {Case{0.00009, 2u}, Case{0.00011, 1u}}) {
        SCOPED_TRACE(c.margin);
        auto a = makeCapsule(0.5, 0.1, 0.0, 0.25 - depth, 0.0);
        auto b = makeCapsule(0.5, 0.15, 0.0, 0.0, std::acos(1.0 - c.margin));
        ContactList list;
        ASSERT_TRUE(a->collideWithCapsule(*b, &list));
        EXPECT_EQ(list.size(), c.pairs);
        expectPairConventions(list, *a, *b);
    }
}

// Where the direction of the normal vanishes, a finite unit normal is chosen:
// along the line from B's centre to A's, or A's left when the centres meet.
TEST(CapsuleCapsuleContact, VanishingNormalsFallBackToAFiniteDirection) {
    struct Case {
        const char* what;
        double la, ax, ay, aAngle, lb, bAngle;
        Vector2 normal;
        double overlap;
    };
    const double ra = 0.1, rb = 0.15;
    // With one common centre the shared stretch is 0.5 wide and the depth is the sum of the radii,
    // so each of the two pairs gets 0.5 * 0.25 * 0.5 = 0.0625. The other two cases have core
    // points that coincide and give pi * 0.1 * 0.15.
    const Case cases[] = {
        // The facing ends meet: no shared stretch, so end to end with
        // coincident tips, parted along the line between the centres.
        {"facing ends coincide", 0.5, 0.75, 0.0, 0.0, 0.25, 0.0, {1.0, 0.0}, pi * ra * rb},
        {"one common centre", 0.5, 0.0, 0.0, 0.0, 0.25, pi, {0.0, 1.0}, 0.25 * (ra + rb)},
        {"A's end on B's centre", 0.5, 0.5, 0.0, 0.0, 0.5, pi / 2, {1.0, 0.0}, pi * ra * rb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = makeCapsule(c.la, ra, c.ax, c.ay, c.aAngle);
        auto b = makeCapsule(c.lb, rb, 0.0, 0.0, c.bAngle);
        ContactList list;
        ASSERT_TRUE(a->collideWithCapsule(*b, &list));
        // The cases differ in their number of pairs, so only an empty list is ruled out here.
        ASSERT_FALSE(list.empty());
        expectPairConventions(list, *a, *b);
        for (const ContactPair& pair : list) {
            EXPECT_EQ(pair.first.normal, c.normal);
            // Dividing by a vanished length would show up here as a lever that is not a number.
            EXPECT_TRUE(std::isfinite(pair.first.lever));
            EXPECT_TRUE(std::isfinite(pair.second.lever));
            EXPECT_NEAR(pair.overlap, c.overlap, 1e-12);
        }
    }
}

}  // namespace

}  // namespace orbilon
