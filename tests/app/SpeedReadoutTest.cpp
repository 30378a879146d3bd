#include <gtest/gtest.h>

#include <orbilon/app/SpeedReadout.h>

namespace orbilon {

namespace {

TEST(SpeedReadout, ReportsTimeFactorAndRateOverTheLastInterval) {
    SpeedReadout readout;
    readout.restart(0, 1000);
    // 50 steps of 0.02 s in one real second: real time.
    EXPECT_EQ(readout.update(50, 0.02, 2000), "t = 1.00 s   \u00d71.00   50 steps/s");
    // 500 more in half a second: twenty times real time.
    EXPECT_EQ(readout.update(550, 0.02, 2500), "t = 11.00 s   \u00d720.00   1000 steps/s");
    // Paused: the time stands, nothing runs.
    EXPECT_EQ(readout.update(550, 0.02, 3500), "t = 11.00 s   \u00d70.00   0 steps/s");
}

TEST(SpeedReadout, CountsAcrossTheCounterWrapAndAfterARestart) {
    SpeedReadout readout;
    readout.restart(4294967290u, 0);
    EXPECT_EQ(readout.update(10u, 0.02, 1000), "t = 0.20 s   \u00d70.32   16 steps/s");
    // A reset starts the counter at 0 again.
    readout.restart(0, 1000);
    EXPECT_EQ(readout.update(25, 0.02, 1500), "t = 0.50 s   \u00d71.00   50 steps/s");
    // No time passed: no rate rather than a division by zero.
    EXPECT_EQ(readout.update(30, 0.02, 1500), "t = 0.60 s   \u00d70.00   0 steps/s");
}

// Hours at maximum speed: hours, a whole factor, thousands of steps.
TEST(SpeedReadout, ShortensLongFigures) {
    SpeedReadout readout;
    readout.restart(2095317000u, 0);
    EXPECT_EQ(readout.update(2095567000u, 0.02, 1000), "t = 11642 h   \u00d75000   250k steps/s");
    readout.restart(4999000, 0);
    EXPECT_EQ(readout.update(4999100, 0.02, 1000), "t = 99982 s   \u00d72.00   100 steps/s");
    readout.restart(49950, 0);
    EXPECT_EQ(readout.update(99950, 0.02, 1000), "t = 1999 s   \u00d71000   50000 steps/s");
}

}  // namespace

}  // namespace orbilon
