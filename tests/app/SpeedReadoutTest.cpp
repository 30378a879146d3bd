#include <gtest/gtest.h>

#include <orbilon/app/SpeedReadout.h>

namespace orbilon {

namespace {

TEST(SpeedReadout, ReportsTimeFactorAndRateOverTheLastInterval) {
    SpeedReadout readout;
    readout.restart(0, 1000);
    // 50 steps of 0.02 s in one real second: real time.
    EXPECT_EQ(readout.update(50, 0.02, 2000), "\u00d71.00  50 steps/s");
    // 500 more in half a second: twenty times real time.
    EXPECT_EQ(readout.update(550, 0.02, 2500), "\u00d720.00  1000 steps/s");
    // Paused: nothing runs.
    EXPECT_EQ(readout.update(550, 0.02, 3500), "\u00d70.00  0 steps/s");
}

TEST(SpeedReadout, CountsAcrossTheCounterWrapAndAfterARestart) {
    SpeedReadout readout;
    readout.restart(4294967290u, 0);
    EXPECT_EQ(readout.update(10u, 0.02, 1000), "\u00d70.32  16 steps/s");
    // A reset starts the counter at 0 again.
    readout.restart(0, 1000);
    EXPECT_EQ(readout.update(25, 0.02, 1500), "\u00d71.00  50 steps/s");
    // No time passed: no rate rather than a division by zero.
    EXPECT_EQ(readout.update(30, 0.02, 1500), "\u00d70.00  0 steps/s");
}

// Hours at maximum speed: hours, a whole factor, thousands of steps.
TEST(SpeedReadout, ShortensLongFigures) {
    SpeedReadout readout;
    readout.restart(2095317000u, 0);
    EXPECT_EQ(readout.update(2095567000u, 0.02, 1000), "\u00d75000  250k steps/s");
    readout.restart(49950, 0);
    EXPECT_EQ(readout.update(99950, 0.02, 1000), "\u00d71000  50000 steps/s");
}

TEST(SpeedReadout, TimeIsTheStepCountTimesTheStepLength) {
    struct Case {
        std::uint32_t steps;
        const char* text;
    };
    const Case cases[] = {{0, "t = 0.00 s"},          {148, "t = 2.96 s"},
                          {49999, "t = 999.98 s"},     {4999100, "t = 99982 s"},
                          {4999999, "t = 28 h"},
                          {2095567000u, "t = 11642 h"}, {4294967295u, "t = 23861 h"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        EXPECT_EQ(SpeedReadout::time(c.steps, 0.02), c.text);
    }
}

}  // namespace

}  // namespace orbilon
