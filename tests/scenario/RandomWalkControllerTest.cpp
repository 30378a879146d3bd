/*
 * Tests a small random number generator, a base controller that computes nothing, and a controller
 * whose outputs wander between 0 and 1 in small random steps. A nonzero seed alone fixes the walk,
 * while seed 0 takes it from a clock read on construction. Tests can pass that clock in as a
 * function, which puts the time under their control. Walks are compared as whole lists of outputs,
 * starting values included.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include <orbilon/scenario/ClassicRandom.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace {
// The extra 1e-7 allows for rounding when two floats near 1 are subtracted.
constexpr float maxStep = 0.05f + 1e-7f;  // 0.1 * (1 - 0.5) in single precision

// The starting outputs and those of the next steps.
std::vector<std::vector<float>> walk(RandomWalkController& controller) {
    // The constructor has already set the outputs, so they are recorded before the first
    // compute(). The result has 51 entries, and the controller is left 50 steps further on.
    std::vector<std::vector<float>> outputs{controller.outputs};
    for (int step = 0; step < 50; ++step) {
        controller.compute();
        outputs.push_back(controller.outputs);
    }
    return outputs;
}

std::vector<std::vector<float>> walk(std::uint32_t seed, std::time_t now) {
    // The clock matters only for seed 0; with any other seed the value of now has no effect.
    RandomWalkController controller(35, 5, seed, [now] { return now; });
    return walk(controller);
}
}  // namespace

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
    // The base class leaves both vectors as they were, so the zeros below must survive the call.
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
    // A copy, because compute() overwrites the outputs in place.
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
    // Each starts at the opposite end of the range, so the first value seen can replace it.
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
        // More than 10000 of the 20000 steps must end strictly between the bounds. The two checks
        // below catch the other failure, an output that hardly moves: going from 0.1 to 0.9 takes
        // at least 16 steps of 0.05.
        EXPECT_GT(inside[i], steps / 2) << "output " << i << " is pinned at a bound";
        EXPECT_LT(low[i], 0.1f) << "output " << i;
        EXPECT_GT(high[i], 0.9f) << "output " << i;
    }
}

TEST(RandomWalkControllerTest, SameSeedSameWalkAndInputsAreIgnored) {
    RandomWalkController a(35, 5, 99);
    RandomWalkController b(35, 5, 99);
    RandomWalkController c(35, 5, 100);
    // Only b gets inputs other than zero, so its equality with a shows that they play no part.
    for (float& v : b.inputs) v = 0.75f;
    bool differs = false;
    for (int step = 0; step < 100; ++step) {
        a.compute();
        b.compute();
        c.compute();
        ASSERT_EQ(a.outputs, b.outputs);
        // One differing step is enough, as two seeds may agree for a while at a bound.
        differs = differs || a.outputs != c.outputs;
    }
    EXPECT_TRUE(differs);
}

TEST(RandomWalkControllerTest, SeedZeroStillGivesOutputsInRange) {
    // Seeded from the real clock, so the values change from run to run and only their range can be
    // checked.
    RandomWalkController controller(35, 5, 0);
    for (int step = 0; step < 100; ++step) controller.compute();
    for (float v : controller.outputs) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(RandomWalkControllerTest, SeedZeroSeedsWithTheClocksSecondsModuloTwoToThe32) {
    const std::time_t now = 1781604000;  // a second in December 2026
    EXPECT_EQ(walk(0, now), walk(0, now));
    EXPECT_NE(walk(0, now), walk(0, now + 1));
    EXPECT_EQ(walk(0, now), walk(1781604000u, 0));
    // 4294967296 is 2^32, so the remainder is 5 and the walk is that of seed 5. This needs a
    // time_t wider than 32 bits.
    EXPECT_EQ(walk(0, std::time_t{4294967296} + 5), walk(5u, 0));

    int reads = 0;
    // Captures the counter by reference and returns a fixed time, so only the number of reads
    // matters.
    const auto counted = [&reads] {
        ++reads;
        return std::time_t{7};
    };
    RandomWalkController seeded(35, 5, 9, counted);
    EXPECT_EQ(reads, 0) << "a given seed must not read the clock";
    RandomWalkController fromClock(35, 5, 0, counted);
    // The count was still 0 after the seeded controller, so this single read belongs to the second
    // one.
    EXPECT_EQ(reads, 1);
}

TEST(RandomWalkControllerTest, WithoutAnInjectedClockSeedZeroReadsTheSystemClock) {
    // Reading the clock on both sides of the construction brackets the second it used, even if the
    // clock ticks in between.
    const std::time_t before = std::time(nullptr);
    RandomWalkController controller(35, 5, 0);
    const std::time_t after = std::time(nullptr);
    const auto outputs = walk(controller);
    bool matched = false;
    // Replays the walk for each second in that span, usually one or two, until one matches.
    for (std::time_t second = before; second <= after && !matched; ++second) {
        matched = outputs == walk(static_cast<std::uint32_t>(second), 0);
    }
    EXPECT_TRUE(matched) << "not seeded with any second from " << before << " to " << after;
}

}  // namespace orbilon
