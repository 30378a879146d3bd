#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>
#include "support/AllocationCounter.h"

namespace orbilon {

namespace {

// Heap blocks made by `steps` steps after the first, which sizes the storage;
// `between` runs after each step.
template <typename Between>
std::uint64_t allocationsAfterFirstStep(World& world, int steps, Between between) {
    world.step();
    const std::uint64_t before = AllocationCounter::allocations();
    for (int i = 0; i < steps; ++i) {
        world.step();
        between(i);
    }
    return AllocationCounter::allocations() - before;
}

std::uint64_t allocationsAfterFirstStep(World& world, int steps) {
    return allocationsAfterFirstStep(world, steps, [](int) {});
}

}  // namespace

TEST(StepAllocationTest, StepsAfterTheFirstAllocateNothing) {
    OrbilonWorld scene(std::make_unique<RandomWalkController>(35, 5, 1));
    EXPECT_EQ(allocationsAfterFirstStep(scene, 3000), 0u) << "program scene";
    // The random walk's sensed values are worked out when asked for: asking
    // allocates nothing either.
    float sum = 0.0f;
    EXPECT_EQ(allocationsAfterFirstStep(scene, 3000, [&](int i) {
                  if (i % 2 == 0) sum += scene.agent().sensed()[30];
              }),
              0u)
        << "program scene, sensed values asked for";
    EXPECT_GT(sum, 0.0f);

    // Sparse enough for one sweep, and crowded enough for bands.
    for (const int discs : {50, 1000}) {
        const SceneFile file = SceneFile::load(std::string(ORBILON_SOURCE_DIR "/scenes/scattered-") +
                                               std::to_string(discs) + ".txt");
        World world;
        std::vector<std::unique_ptr<Controller>> controllers;
        controllers.push_back(std::make_unique<RandomWalkController>(35, 5, 1));
        file.build(world, std::move(controllers));
        EXPECT_EQ(allocationsAfterFirstStep(world, discs == 50 ? 2000 : 100), 0u)
            << discs << " discs";
    }
}

}  // namespace orbilon
