#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "scenario/ClassicRandom.h"
#include "scenario/RandomWalkController.h"

namespace {
constexpr float maxStep = 0.05f + 1e-7f;  // 0.1 * (1 - 0.5) in single precision
}

TEST(ClassicRandomTest, FollowsTheClassicSequenceAndStaysWithinFifteenBits) {
    ClassicRandom random(1);
    // The C standard's example generator seeded with 1.
    EXPECT_EQ(random.next(), 16838);
    EXPECT_EQ(random.next(), 5758);
    EXPECT_EQ(random.next(), 10113);
    for (int i = 0; i < 100000; ++i) {
        const int value = random.next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, ClassicRandom::maxValue);
    }
}

TEST(ControllerTest, StartsWithZeroedInputsAndOutputsAndComputesNothing) {
    Controller controller(35, 5);
    ASSERT_EQ(controller.inputs.size(), 35u);
    ASSERT_EQ(controller.outputs.size(), 5u);
    controller.compute();
    for (float v : controller.inputs) EXPECT_EQ(v, 0.0f);
    for (float v : controller.outputs) EXPECT_EQ(v, 0.0f);
}

TEST(RandomWalkControllerTest, OutputsStartInRangeAndStepByAtMostTheWalkWidth) {
    RandomWalkController controller(35, 5, 12345);
    for (float v : controller.outputs) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    std::vector<float> previous = controller.outputs;
    for (int step = 0; step < 20000; ++step) {
        controller.compute();
        for (std::size_t i = 0; i < previous.size(); ++i) {
            const float v = controller.outputs[i];
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            ASSERT_LE(std::fabs(v - previous[i]), maxStep);
        }
        previous = controller.outputs;
    }
}

TEST(RandomWalkControllerTest, OutputsReallyWanderAcrossTheRange) {
    RandomWalkController controller(35, 5, 7);
    const std::size_t n = controller.outputs.size();
    std::vector<int> atZero(n, 0), atOne(n, 0), inside(n, 0);
    std::vector<float> low(n, 1.0f), high(n, 0.0f);
    const int steps = 20000;
    for (int step = 0; step < steps; ++step) {
        controller.compute();
        for (std::size_t i = 0; i < n; ++i) {
            const float v = controller.outputs[i];
            atZero[i] += v == 0.0f;
            atOne[i] += v == 1.0f;
            inside[i] += v > 0.0f && v < 1.0f;
            low[i] = std::min(low[i], v);
            high[i] = std::max(high[i], v);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_GT(inside[i], steps / 2) << "output " << i << " is pinned at a bound";
        EXPECT_LT(low[i], 0.1f) << "output " << i;
        EXPECT_GT(high[i], 0.9f) << "output " << i;
    }
}

TEST(RandomWalkControllerTest, SameSeedSameWalkAndInputsAreIgnored) {
    RandomWalkController a(35, 5, 99);
    RandomWalkController b(35, 5, 99);
    RandomWalkController c(35, 5, 100);
    for (float& v : b.inputs) v = 0.75f;
    bool differs = false;
    for (int step = 0; step < 100; ++step) {
        a.compute();
        b.compute();
        c.compute();
        ASSERT_EQ(a.outputs, b.outputs);
        differs = differs || a.outputs != c.outputs;
    }
    EXPECT_TRUE(differs);
}

TEST(RandomWalkControllerTest, SeedZeroStillGivesOutputsInRange) {
    RandomWalkController controller(35, 5, 0);
    for (int step = 0; step < 100; ++step) controller.compute();
    for (float v : controller.outputs) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}
