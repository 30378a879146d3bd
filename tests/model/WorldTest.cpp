/*
 * Checks the World's bookkeeping and the order of work within a step: the clock, the list of
 * bodies it owns, drawing, the phases and the contact forces. Probe bodies write the calls they
 * receive into a log that the test owns, so the log is declared before the world and outlives it.
 * Setup entries are cleared before the part under test where they would get in the way. Discs and
 * a border supply real motion and contacts.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/DiscBody.h>
#include "support/MockPainter.h"
#include "support/BoxWorld.h"
#include "support/ProbeBody.h"
#include <orbilon/model/World.h>

namespace orbilon {

using ::testing::ElementsAre;

namespace {

// Keeps the log entries that end in the suffix, in their order, so a test can look at one phase
// alone. The length check comes first because the subtraction is unsigned: an entry shorter than
// the suffix would wrap around and make compare throw.
std::vector<std::string> with(const std::vector<std::string>& log, const std::string& suffix) {
    std::vector<std::string> out;
    for (const std::string& entry : log) {
        if (entry.size() >= suffix.size() &&
            entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(entry);
    }
    return out;
}

TEST(World, StartsAtTimeZeroWithTheFixedStepLength) {
    World world;
    EXPECT_EQ(world.timeStep(), 0.02);
    EXPECT_EQ(world.stepCount(), 0u);
    EXPECT_EQ(world.time(), 0.0);
    EXPECT_EQ(world.grabbedBody(), nullptr);
    EXPECT_EQ(world.grabOffset(), Vector2(0.0, 0.0));
    EXPECT_TRUE(world.contacts().empty());
}

TEST(World, EmptyStepsOnlyAdvanceTheClock) {
    World world;
    for (int i = 0; i < 3; ++i) world.step();
    EXPECT_EQ(world.stepCount(), 3u);
    EXPECT_EQ(world.time(), (0.02 + 0.02) + 0.02);
    EXPECT_TRUE(world.contacts().empty());

    MockPainter painter;
    ::testing::InSequence order;
    // With no bodies, a draw still shows the step count and resets the brush.
    EXPECT_CALL(painter, showStatus("Step: 3", 0));
    EXPECT_CALL(painter, setBrushColour(transparentColour));
    world.draw(painter);
}

TEST(World, AddBodyListsTheBodyThenAttachesIt) {
    std::vector<std::string> log;
    World world;
    // The world takes ownership; the returned pointer is for looking only and is valid while the
    // world lives.
    auto* a = static_cast<ProbeBody*>(world.addBody(std::make_unique<ProbeBody>("a", log)));
    auto* b = static_cast<ProbeBody*>(world.addBody(std::make_unique<ProbeBody>("b", log)));
    EXPECT_THAT(log, ElementsAre("a attach", "b attach"));
    // Attaching comes after listing, so a body can already find itself in the world's list when it
    // is attached.
    EXPECT_TRUE(a->wasListedWhenAttached);
    EXPECT_TRUE(b->wasListedWhenAttached);
    EXPECT_EQ(world.bodies()[1].get(), b);
}

TEST(World, DestroysEveryBodyOnceInTheOrderAdded) {
    std::vector<std::string> log;
    {
        World world;
        world.addBody(std::make_unique<ProbeBody>("a", log));
        world.addBody(std::make_unique<ProbeBody>("b", log));
        world.addBody(std::make_unique<ProbeBody>("c", log));
        world.step();
        // Drops the attach and step entries, leaving only what the world's destructor causes at
        // the closing brace.
        log.clear();
    }
    EXPECT_THAT(log, ElementsAre("a destroyed", "b destroyed", "c destroyed"));
}

TEST(World, DrawsStatusThenEveryBodyInOrder) {
    std::vector<std::string> log;
    World world;
    world.addBody(std::make_unique<ProbeBody>("a", log));
    world.addBody(std::make_unique<BorderBody>(0.0, 0.0, 0.0, 1.0, "bottom border"));
    world.addBody(std::make_unique<DiscBody>(0.5, 2.0, 2.0, "", 0, 0.0, 1.0, Colour("red"),
                                             Colour("green")));
    log.clear();
    MockPainter painter;
    {
        ::testing::InSequence order;
        // InSequence orders the expectations created while it is in scope, so the inner block can
        // close before the draw. No call is expected for the border, which sits between the probe
        // and the disc.
        EXPECT_CALL(painter, showStatus("Step: 0", 0));
        EXPECT_CALL(painter, setBrushColour(transparentColour));
        EXPECT_CALL(painter, setPenColour(Colour("red")));
        EXPECT_CALL(painter, setBrushColour(Colour("green")));
        EXPECT_CALL(painter, drawCircle(2.0f, 2.0f, 0.5f));
    }
    world.draw(painter);
    EXPECT_THAT(log, ElementsAre("a draw"));
}

// Two probes whose boxes are apart: a step without contacts.
TEST(World, StepWithoutContactsRunsEveryPhaseButTheSolver) {
    std::vector<std::string> log;
    World world;
    world.addBody(std::make_unique<ProbeBody>("a", log, Vector2(0, 0), Vector2(1, 1)));
    world.addBody(std::make_unique<ProbeBody>("b", log, Vector2(3, 3), Vector2(4, 4)));
    log.clear();
    world.step();
    // Each phase finishes for both bodies before the next begins, so no body is moved while
    // another still has to compute its free velocity or run its control. No apply entry appears,
    // since there is no contact force to hand out.
    EXPECT_THAT(log, ElementsAre("a clear", "b clear", "a internal", "b internal", "a free",
                                 "b free", "a control", "b control", "a integrate",
                                 "b integrate"));
    EXPECT_TRUE(world.contacts().empty());
}

TEST(World, VelocityComesFromThisStepsForceOnly) {
    World world;
    Body* d = addDisc(world, 0.1, 3.0, 2.0);
    // A leftover velocity that must be overwritten: had it been kept, the disc would have moved by
    // 7 * 0.02 = 0.14 in each direction.
    d->velocity = Vector2(7.0, 7.0);
    d->angularVelocity = 7.0;
    world.step();
    EXPECT_EQ(d->velocity, Vector2(0.0, 0.0));
    EXPECT_EQ(d->angularVelocity, 0.0);
    EXPECT_EQ(d->position, Vector2(3.0, 2.0));

    // Force equal to the mass gives velocity 1, so one step of 0.02 moves the disc from x = 3.0 to
    // 3.02.
    d->force = Vector2(d->mass(), 0.0);  // unit velocity
    world.step();
    EXPECT_EQ(d->velocity, Vector2(1.0, 0.0));
    EXPECT_EQ(d->position, Vector2(3.0 + 1.0 * 0.02, 2.0));
    EXPECT_EQ(d->previousPosition(), Vector2(3.0, 2.0));
    // The force is used up by the step; whoever wants a steady push has to set it again each time.
    EXPECT_EQ(d->force, Vector2(0.0, 0.0));
}

TEST(World, StepWithContactsNumbersThePairsAndAppliesTheirForces) {
    std::vector<std::string> log;
    World world;
    Body* floor = world.addBody(std::make_unique<BorderBody>(0.0, 0.0, 0.0, 1.0, "bottom border"));
    // Radius 0.1 at height 0.1 just touches the floor, and the centres of a and b are 0.2 apart,
    // the sum of their radii. That gives three contacts without any overlap to begin with.
    Body* a = addDisc(world, 0.1, 1.0, 0.1);
    Body* b = addDisc(world, 0.1, 1.2, 0.1);
    // Far from the others, so it adds no pair but still records which phases reach it.
    world.addBody(std::make_unique<ProbeBody>("probe", log, Vector2(5, 5), Vector2(5.5, 5.5)));
    a->force = Vector2(0.0, -1.0);
    world.step();
    ASSERT_FALSE(world.contacts().empty());
    // Pair order: (floor, a), (floor, b), (a, b).
    ASSERT_EQ(world.contacts().size(), 3u);
    EXPECT_EQ(world.contacts()[0].first.body, a);
    EXPECT_EQ(world.contacts()[1].first.body, b);
    EXPECT_EQ(world.contacts()[2].second.body, a);  // b runs the test, a is its other side
    for (int i = 0; i < 3; ++i) {
        // The row is the pair's index in the list, and both sides carry the same number.
        EXPECT_EQ(world.contacts()[i].row, i);
        EXPECT_EQ(world.contacts()[i].first.row, i);
        EXPECT_EQ(world.contacts()[i].second.row, i);
        // The solved force is also copied into the pair's first side.
        EXPECT_EQ(world.contacts()[i].first.force, world.contacts()[i].force);
    }
    // The floor took a's push: a stands still, nothing moved into the floor.
    EXPECT_NEAR(world.contacts()[0].force, 1.0, 1e-12);
    // The push of -1 and the floor's answer of +1 cancel, leaving a no velocity along the normal.
    EXPECT_NEAR(a->velocity.y, 0.0, 1e-12);
    EXPECT_EQ(floor->position, Vector2(0.0, 0.0));
    // Once the step has contacts, apply reaches even a body that takes part in none of them.
    EXPECT_THAT(with(log, "apply"), ElementsAre("probe apply"));
}

}  // namespace

}  // namespace orbilon
