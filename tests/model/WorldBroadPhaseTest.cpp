/*
 * Checks which bodies World brings together and in what order, using probe bodies that write the
 * calls they receive into a shared log. Typically a test adds probes with chosen boxes, runs
 * findContacts or step, then filters the log for the entries it needs. The log is declared before
 * the World, so it outlives the probes writing to it. Entries pile up until the log is cleared, so
 * a test that reads two sweeps separately must clear it in between. Two orders are kept apart: the
 * sweep order along x and the order in which bodies were added.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/BodyTestAccess.h"
#include "support/ProbeBody.h"
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>

namespace orbilon {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keeps the log's order and matches kind anywhere in an entry, so callers include the separating
// space to keep a body's name from matching.
std::vector<std::string> entries(const std::vector<std::string>& log, const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& entry : log)
        if (entry.find(kind) != std::string::npos) out.push_back(entry);
    return out;
}

// Leaves the log as it is, unlike sweepOrder, so a test that wants both from one sweep must ask
// for the collisions first.
std::vector<std::string> collisions(const std::vector<std::string>& log) {
    return entries(log, " collide ");
}

// Each body's internal contacts are asked for in the sweep order along x.
std::vector<std::string> sweepOrder(std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& entry : entries(log, " internal"))
        out.push_back(entry.substr(0, entry.find(' ')));
    // Emptied so that the next reading holds only what is logged after this one.
    log.clear();
    return out;
}

struct Box {
    Vector2 min;
    Vector2 max;
};

// Box a belongs to the body added first, so a paired case expects "a collide b" whichever box lies
// further left.
struct PairingCase {
    const char* what;
    Box a;
    Box b;
    bool paired;
};

class BroadPhasePairing : public ::testing::TestWithParam<PairingCase> {};

TEST_P(BroadPhasePairing, PairsBoxesOverlappingOnBothAxes) {
    const PairingCase c = GetParam();
    std::vector<std::string> log;
    World world;
    world.addBody(std::make_unique<ProbeBody>("a", log, c.a.min, c.a.max));
    world.addBody(std::make_unique<ProbeBody>("b", log, c.b.min, c.b.max));
    // Calls findContacts rather than step, so no body is integrated. A pair reported twice fails
    // the match just as a missed one does.
    world.findContacts();
    if (c.paired)
        EXPECT_THAT(collisions(log), ElementsAre("a collide b")) << c.what;
    else
        EXPECT_THAT(collisions(log), IsEmpty()) << c.what;
}

constexpr double big = 1e7;

// Bounds are inclusive: a box ending at x = 1 pairs with one starting at 1, but not with one
// starting at 1.0000001. In the last case b starts at x = 4 and a at 5, so the sweep reaches b
// first and a must still make the call.
INSTANTIATE_TEST_SUITE_P(
    Cases, BroadPhasePairing,
    ::testing::Values(
        PairingCase{"overlap", {{0, 0}, {1, 1}}, {{0.5, 0.5}, {2, 2}}, true},
        PairingCase{"touch along x", {{0, 0}, {1, 1}}, {{1, 0.5}, {2, 2}}, true},
        PairingCase{"touch along y", {{0, 0}, {1, 1}}, {{0.5, 1}, {2, 2}}, true},
        PairingCase{"touch at a corner", {{0, 0}, {1, 1}}, {{1, 1}, {2, 2}}, true},
        PairingCase{"x only", {{0, 0}, {1, 1}}, {{0.5, 1.5}, {2, 2}}, false},
        PairingCase{"y only", {{0, 0}, {1, 1}}, {{1.5, 0.5}, {2, 2}}, false},
        PairingCase{"just apart in x", {{0, 0}, {1, 1}}, {{1.0000001, 0}, {2, 1}}, false},
        PairingCase{"contained", {{0, 0}, {3, 3}}, {{1, 1}, {2, 2}}, true},
        PairingCase{"unbounded box", {{-big, -big}, {big, big}}, {{100, -50}, {101, -49}}, true},
        PairingCase{"second listed first", {{5, 5}, {6, 6}}, {{4, 4}, {5.5, 5.5}}, true}));

// By left edge the bodies run all, r, q, p (-1e7, -3, 0, 5). The expected pairs follow the order
// of adding instead, where "all" is third: p and q call it, and it calls r. No two of p, q and r
// overlap.
TEST(BroadPhase, AnUnboundedBodyIsPairedWithEveryOtherOnce) {
    std::vector<std::string> log;
    World world;
    world.addBody(std::make_unique<ProbeBody>("p", log, Vector2(5, 0), Vector2(6, 1)));
    world.addBody(std::make_unique<ProbeBody>("q", log, Vector2(0, 5), Vector2(1, 6)));
    world.addBody(
        std::make_unique<ProbeBody>("all", log, Vector2(-big, -big), Vector2(big, big)));
    world.addBody(std::make_unique<ProbeBody>("r", log, Vector2(-3, -3), Vector2(-2, -2)));
    world.findContacts();
    // Pair order is the order of addBody; each pair goes through its first body.
    EXPECT_THAT(collisions(log), ElementsAre("p collide all", "q collide all", "all collide r"));
}

// A body that meets many partners at once does by default what the pair
// hand-over would do with each, in the order given.
TEST(BroadPhase, MeetingManyAtOnceMeetsEachInTurn) {
    std::vector<std::string> log;
    ProbeBody a("a", log);
    ProbeBody b("b", log);
    ProbeBody c("c", log);
    ContactList list;
    // c stands before b to show that the array's order counts, not the order of construction.
    Body* const others[] = {&c, &b};
    a.collideWithEach(others, 2, list);
    EXPECT_THAT(collisions(log), ElementsAre("a collide c", "a collide b"));

    // A wall with two discs, one on the floor, one above it.
    BorderBody floor(0.0, 0.0, 0.0, 1.0, "floor");
    // With radius 0.1 and its centre at height 0.1 this disc just touches the floor; the one at
    // 0.5 clears it by 0.4 and must add no contact.
    DiscBody resting(0.1, 1.0, 0.1, "", 0, 0.0, 0.1, blackColour, transparentColour);
    DiscBody above(0.1, 2.0, 0.5, "", 0, 0.0, 0.1, blackColour, transparentColour);
    // These bodies never go through addBody, so their kind is taken by hand before they meet.
    for (Body* body : std::initializer_list<Body*>{&floor, &resting, &above})
        BodyTestAccess::takeKind(*body);
    Body* const discs[] = {&resting, &above};
    floor.collideWithEach(discs, 2, list);
    ASSERT_EQ(list.size(), 1u);
    // The disc holds the first side of the contact although the call was made on the floor.
    EXPECT_EQ(list[0].first.owner, &resting);
    EXPECT_EQ(list[0].second.owner, &floor);
}

TEST(BroadPhase, ASingleBodyOnlyCollidesInternallyOncePerStep) {
    std::vector<std::string> log;
    World world;
    world.addBody(std::make_unique<ProbeBody>("a", log));
    log.clear();
    world.step();
    world.step();
    EXPECT_THAT(log, ElementsAre("a clear", "a internal", "a free", "a control", "a integrate",
                                 "a clear", "a internal", "a free", "a control", "a integrate"));
}

// The left edges 0, 1 and 2 give the sweep order a, b, c. Of the pairs, c and a share x from 2 to
// 2.5, while b ends at 1.9, short of c. c was added first, so its pair leads even though the sweep
// reaches c last.
TEST(BroadPhase, InternalContactsComeFirstInSweepOrderThenPairsInPairOrder) {
    std::vector<std::string> log;
    World world;
    world.addBody(std::make_unique<ProbeBody>("c", log, Vector2(2, 0), Vector2(3, 1)));
    world.addBody(std::make_unique<ProbeBody>("a", log, Vector2(0, 0), Vector2(2.5, 1)));
    world.addBody(std::make_unique<ProbeBody>("b", log, Vector2(1, 0), Vector2(1.9, 1)));
    log.clear();
    world.findContacts();
    EXPECT_THAT(log, ElementsAre("a internal", "b internal", "c internal", "c collide a",
                                 "a collide b"));
}

TEST(BroadPhase, SortIsStableAndNewBodiesWaitAtTheEnd) {
    std::vector<std::string> log;
    World world;
    world.addBody(std::make_unique<ProbeBody>("a", log, Vector2(1, 1), Vector2(2, 2)));
    // The world owns the probe; this pointer is kept only to change the box later.
    auto* b = static_cast<ProbeBody*>(
        world.addBody(std::make_unique<ProbeBody>("b", log, Vector2(0, 0), Vector2(1, 1))));
    world.addBody(std::make_unique<ProbeBody>("c", log, Vector2(1, 1), Vector2(2, 2)));
    log.clear();
    world.findContacts();
    EXPECT_THAT(sweepOrder(log), ElementsAre("b", "a", "c"));
    // Now b ties with a and c: the order found so far stands.
    b->setBox(Vector2(1, 1), b->boxMax());
    // All three now start at x = 1. Sorting afresh from the order of adding would give a, b, c, so
    // b staying in front shows that each sweep starts from the list the last one left.
    world.findContacts();
    EXPECT_THAT(sweepOrder(log), ElementsAre("b", "a", "c"));

    // A new body joins at the end and finds its place in the next sweep.
    auto* d = static_cast<ProbeBody*>(
        world.addBody(std::make_unique<ProbeBody>("d", log, Vector2(-1, -1), Vector2(0, 0))));
    log.clear();
    world.findContacts();
    EXPECT_THAT(sweepOrder(log), ElementsAre("d", "b", "a", "c"));
    // Pairs still go in the order the bodies were added.
    d->setBox(d->boxMin(), Vector2(1, 1));
    // d now ends at the corner (1, 1), where a and c begin and b has shrunk to a point, so all
    // four touch and make six pairs.
    world.findContacts();
    EXPECT_THAT(collisions(log), ElementsAre("a collide b", "a collide c", "a collide d",
                                             "b collide c", "b collide d", "c collide d"));
}

TEST(BroadPhase, ListsFollowMovingBodies) {
    std::vector<std::string> log;
    World world;
    std::vector<ProbeBody*> bodies;
    for (int i = 0; i < 6; ++i) {
        const double x = i * 1.5;
        bodies.push_back(static_cast<ProbeBody*>(world.addBody(std::make_unique<ProbeBody>(
            std::string(1, static_cast<char>('a' + i)), log, Vector2(x, 0), Vector2(x + 1, 1)))));
    }
    // Reverse the row: every body now starts where its mirror did.
    for (int i = 0; i < 6; ++i) {
        // a moves to x = 7.5 and f to 0, so the sweep must turn the whole list round. Neighbours
        // touch in y (a spans 10 to 11, b 9 to 10) but stay 0.5 apart in x, hence no pairs.
        const double x = (5 - i) * 1.5;
        bodies[i]->setBox(Vector2(x, 10 - i), Vector2(x + 1, 11 - i));
    }
    log.clear();
    world.findContacts();
    EXPECT_THAT(collisions(log), IsEmpty());
    EXPECT_THAT(sweepOrder(log), ElementsAre("f", "e", "d", "c", "b", "a"));
    // Back in a row along y, overlapping neighbours: each pair is found again.
    for (int i = 0; i < 6; ++i) {
        // All boxes now share x from 0 to 1, so y decides: a ends at 1 where b begins, while c
        // begins only at 2.
        bodies[i]->setBox(Vector2(0, i), Vector2(1, i + 1));
    }
    world.findContacts();
    EXPECT_THAT(collisions(log), ElementsAre("a collide b", "b collide c", "c collide d",
                                             "d collide e", "e collide f"));
}

}  // namespace

}  // namespace orbilon
