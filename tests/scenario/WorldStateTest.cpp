/*
 * Checks that a world's state can be saved to a StateBuffer and restored, in the same world or in
 * another of the same build, so that the run continues identically. Continuations are compared by
 * hash. The other tests cover the cost of a repeated save and the refusal of a state that does not
 * fit.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <orbilon/model/DiscBody.h>
#include <orbilon/model/StateBuffer.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include "support/AllocationCounter.h"
#include "support/StateHash.h"

namespace orbilon {

namespace {

std::unique_ptr<OrbilonWorld> scene(std::uint32_t seed) {
    return std::make_unique<OrbilonWorld>(std::make_unique<RandomWalkController>(35, 5, seed));
}

std::uint64_t hashAfter(World& world, int steps) {
    for (int i = 0; i < steps; ++i) world.step();
    StateHash hash;
    hash.add(world);
    // Time and step count go into the hash as well, so a restore that brought back the bodies but
    // not the clock would be noticed.
    hash.add(world.time());
    hash.add(static_cast<double>(world.stepCount()));
    return hash.value();
}

}  // namespace

TEST(WorldStateTest, RestoredWorldRepeatsTheRunToTheBit) {
    auto world = scene(21);
    world->step();
    world->leftButtonDown(2.2f, 1.5f);  // grab the left disc mid-run
    world->setMousePosition(1.0f, 3.0f);
    for (int i = 0; i < 400; ++i) world->step();
    // Saved while the mouse still holds the disc, so the drag has to be part of the state.
    StateBuffer saved;
    world->saveState(saved);
    const std::uint64_t expected = hashAfter(*world, 3000);

    // Built with another seed: its walk can match only if the restored state replaces the random
    // sequence too.
    auto other = scene(4);
    ASSERT_TRUE(other->restoreState(saved));
    EXPECT_EQ(other->grabbedBody(), static_cast<Body*>(&other->agent().leftDisc()));
    EXPECT_EQ(hashAfter(*other, 3000), expected);
    // Uses the same buffer a second time, which shows that restoring does not consume it.
    ASSERT_TRUE(world->restoreState(saved));
    EXPECT_EQ(hashAfter(*world, 3000), expected);
}

TEST(WorldStateTest, SavingAgainAllocatesNothing) {
    auto world = scene(2);
    StateBuffer saved;
    // This first save may grow the buffer; only the later save and restore are counted.
    world->saveState(saved);
    for (int i = 0; i < 50; ++i) world->step();
    const auto before = AllocationCounter::allocations();
    world->saveState(saved);
    ASSERT_TRUE(world->restoreState(saved));
    EXPECT_EQ(AllocationCounter::allocations(), before);
}

TEST(WorldStateTest, StateOfADifferentWorldIsRefusedUntouched) {
    auto world = scene(3);
    StateBuffer saved;
    world->saveState(saved);
    World empty;
    EXPECT_FALSE(empty.restoreState(saved));
    EXPECT_EQ(empty.stepCount(), 0u);

    StateBuffer cut;
    std::vector<double> numbers = saved.numbers();
    // One number short, so the state must be rejected on its length even though it comes from the
    // same kind of scene.
    numbers.pop_back();
    cut.assign(numbers);
    auto other = scene(3);
    other->step();
    EXPECT_FALSE(other->restoreState(cut));
    // Still 1 from the step above, where the saved state was taken before any step.
    EXPECT_EQ(other->stepCount(), 1u);
}

}  // namespace orbilon
