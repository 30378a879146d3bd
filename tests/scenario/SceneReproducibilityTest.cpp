#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include "support/SceneDragger.h"
#include "support/StateHash.h"

namespace orbilon {

namespace {

// Hashes of the whole state every 500 steps of a run with drags.
std::vector<std::uint64_t> trajectory(std::uint32_t seed, int steps) {
    OrbilonWorld world(std::make_unique<RandomWalkController>(35, 5, seed));
    SceneDragger user(seed + 1, 250, 80);
    std::vector<std::uint64_t> hashes;
    for (int step = 1; step <= steps; ++step) {
        user.step(world);
        if (step % 500 == 0) {
            StateHash hash;
            hash.add(world);
            hashes.push_back(hash.value());
        }
    }
    return hashes;
}

}  // namespace

TEST(SceneReproducibilityTest, SameSeedGivesBitIdenticalTrajectories) {
    const auto first = trajectory(77, 10000);
    const auto second = trajectory(77, 10000);
    EXPECT_EQ(first, second);
    const auto other = trajectory(78, 10000);
    EXPECT_NE(first.back(), other.back());
}

// Recorded from this implementation: any change to the arithmetic of a step,
// its order or the order of the contact rows shows up here. Speed-ups must
// keep it.
TEST(SceneReproducibilityTest, RecordedTrajectoryIsUnchanged) {
    const auto hashes = trajectory(1, 20000);
    EXPECT_EQ(hashes.back(), 14941768023098964528ull);
}

}  // namespace orbilon
