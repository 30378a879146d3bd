#include <gtest/gtest.h>

#include <vector>

#include "RecordingWorld.h"
#include <orbilon/app/SimulationThread.h>

namespace orbilon {

namespace {

// The simulation thread's frame loop, run on the test thread against a fake
// millisecond clock: sleeping and redrawing only move the clock forward.
class FakeClockThread : public SimulationThread {
public:
    FakeClockThread() : SimulationThread(nullptr) {
        world = &testWorld;
        testWorld.onStep = [this] { stepTimes.push_back(now); };
        restartClock();
    }

    void runUntil(long time) {
        while (now < time) runFrame();
    }

    int stepsBetween(long from, long to) const {
        int count = 0;
        for (long t : stepTimes) count += (t >= from && t < to) ? 1 : 0;
        return count;
    }

    long now = 0;
    long clockStart = 0;
    long frameStart = 0;
    long redrawCost = 0;
    std::vector<long> stepTimes;
    std::vector<unsigned long> sleeps;
    int redraws = 0;
    RecordingWorld testWorld;

    using SimulationThread::pace;
    using SimulationThread::runFrame;

protected:
    long clockTime() override { return now - clockStart; }
    void restartClock() override { clockStart = now; }
    long frameTime() override { return now - frameStart; }
    void restartFrameClock() override { frameStart = now; }
    void sleepFor(unsigned long milliseconds) override {
        sleeps.push_back(milliseconds);
        now += static_cast<long>(milliseconds);
    }
    bool redrawFrame() override {
        ++redraws;
        now += redrawCost;
        return true;
    }
    unsigned long requestRedraw() override {
        ++redraws;
        return static_cast<unsigned long>(redraws);
    }
    bool redrawDoneFor(unsigned long) override { return true; }
    bool stopRequested() override { return false; }
};

TEST(SimulationThreadPacing, InitialSettingsAndFramePeriods) {
    FakeClockThread thread;
    EXPECT_EQ(thread.timeFactor, 1.0f);
    EXPECT_EQ(thread.framePeriod, 33);
    EXPECT_FALSE(thread.stepByStep);
    EXPECT_EQ(thread.dueTime, 0.0f);
    thread.setFramesPerSecond(60);
    EXPECT_EQ(thread.framePeriod, 16);
    thread.setFramesPerSecond(90);
    EXPECT_EQ(thread.framePeriod, 11);
}

TEST(SimulationThreadPacing, StepsPerSimulatedSecondFollowTheTimeFactor) {
    struct Case {
        float factor;
        int stepsPerSecond;
    };
    for (const Case& c : {Case{1.0f, 50}, Case{3.0f, 150}, Case{0.1f, 5}}) {
        SCOPED_TRACE(c.factor);
        FakeClockThread thread;
        thread.setTimeFactor(c.factor);
        thread.runUntil(3000);
        EXPECT_NEAR(thread.stepsBetween(0, 1000), c.stepsPerSecond, 1);
        EXPECT_NEAR(thread.stepsBetween(1000, 2000), c.stepsPerSecond, 1);
    }
}

TEST(SimulationThreadPacing, AFrameRedrawsOnceAndStepsUntilItsPeriodIsUsed) {
    FakeClockThread thread;
    thread.runUntil(990);
    // The wait comes before each step, so a 33-ms frame ends with the first
    // step at or after 33 ms: two steps and 40 ms a frame at factor 1.
    EXPECT_NEAR(thread.redraws, 25, 1);
    EXPECT_EQ(thread.testWorld.draws, 0);  // the fake redraw draws nothing
    // A redraw that outlasts the frame period still allows one step.
    FakeClockThread slow;
    slow.redrawCost = 50;
    slow.runFrame();
    EXPECT_EQ(slow.stepTimes.size(), 1u);
}

TEST(SimulationThreadPacing, LeadOfFiveMillisecondsOrLessIsNotSleptAway) {
    FakeClockThread thread;
    thread.dueTime = 0.02f;  // 20 ms owed
    thread.now = 15;
    thread.pace();
    EXPECT_TRUE(thread.sleeps.empty());
    thread.now = 14;
    thread.pace();
    ASSERT_EQ(thread.sleeps.size(), 1u);
    EXPECT_EQ(thread.sleeps[0], 6u);
}

TEST(SimulationThreadPacing, CatchesUpWithoutSleepingAfterAStall) {
    FakeClockThread thread;
    thread.runUntil(500);
    const std::size_t before = thread.stepTimes.size();
    const std::size_t sleepsBefore = thread.sleeps.size();
    thread.redrawCost = 2000;
    thread.runFrame();
    thread.redrawCost = 0;
    // Steps go on without a sleep until the 100 steps owed are done.
    while (thread.sleeps.size() == sleepsBefore) thread.runFrame();
    const std::size_t unslept = thread.stepTimes.size() - before;
    EXPECT_NEAR(static_cast<double>(unslept), 100.0, 2.0);
    // Then the pace is back to 50 steps per second.
    const long t = thread.now;
    thread.runUntil(t + 1100);
    EXPECT_NEAR(thread.stepsBetween(t + 50, t + 1050), 50, 1);
}

TEST(SimulationThreadPacing, RestartsAfterOneHundredSecondsWithoutAJump) {
    FakeClockThread thread;
    thread.runUntil(99000);
    EXPECT_GT(thread.dueTime, 98.0f);
    thread.runUntil(102000);
    // Restarted: the owed time counts from the restart, about 100 s ago.
    EXPECT_LT(thread.dueTime, 2.1f);
    EXPECT_LT(thread.now - thread.clockStart, 2100);
    EXPECT_NEAR(thread.stepsBetween(99000, 100000), 50, 1);
    EXPECT_NEAR(thread.stepsBetween(100000, 101000), 50, 1);
    EXPECT_NEAR(thread.stepsBetween(101000, 102000), 50, 1);
}

TEST(SimulationThreadPacing, StepByStepOnlyRedrawsAndPauses) {
    FakeClockThread thread;
    thread.setStepByStep();
    thread.runUntil(1000);
    EXPECT_TRUE(thread.stepTimes.empty());
    EXPECT_EQ(thread.redraws, 31);  // ceil(1000 / 33)
    for (unsigned long s : thread.sleeps) EXPECT_EQ(s, 33u);
    // "Step" still steps, without adding to the owed time.
    thread.stepOnce();
    EXPECT_EQ(thread.testWorld.stepCount(), 1u);
    EXPECT_EQ(thread.dueTime, 0.0f);
}

TEST(SimulationThreadPacing, ChoosingAFactorRestartsPacing) {
    FakeClockThread thread;
    thread.runUntil(1000);
    thread.setStepByStep();
    thread.runUntil(5000);
    // Leaving step-by-step by choosing a factor brings no burst of steps.
    thread.setTimeFactor(1.0f);
    EXPECT_EQ(thread.dueTime, 0.0f);
    EXPECT_FALSE(thread.stepByStep);
    thread.runUntil(6100);
    EXPECT_NEAR(thread.stepsBetween(5000, 6000), 50, 1);
    // Changing the frame rate does not restart pacing.
    const float owed = thread.dueTime;
    thread.setFramesPerSecond(90);
    EXPECT_EQ(thread.dueTime, owed);
}

TEST(SimulationThreadPacing, StepByStepKeepsTheClockRunning) {
    FakeClockThread thread;
    thread.runUntil(1000);
    const float owed = thread.dueTime;
    thread.setStepByStep();
    EXPECT_EQ(thread.dueTime, owed);
    EXPECT_EQ(thread.timeFactor, 1.0f);
}

TEST(SimulationThreadPacing, MaximumSpeedStepsWithoutSleepingOneRedrawAFrame) {
    FakeClockThread thread;
    // A step takes a tenth of a millisecond.
    int taken = 0;
    thread.testWorld.onStep = [&] {
        if (++taken % 10 == 0) ++thread.now;
    };
    thread.setMaximumSpeed();
    EXPECT_TRUE(thread.unpaced);
    for (int frame = 0; frame < 10; ++frame) thread.runFrame();
    EXPECT_TRUE(thread.sleeps.empty());
    EXPECT_EQ(thread.redraws, 10);
    // Each frame steps until its period is used: at least 330 steps of
    // 0.1 ms (slices last a real millisecond, so it may be more).
    EXPECT_GE(taken, 3300);
    EXPECT_EQ(thread.dueTime, 0.0f);
    // Choosing a factor, or step by step, ends it.
    thread.setStepByStep();
    thread.runFrame();
    EXPECT_EQ(thread.sleeps.size(), 1u);
    thread.setTimeFactor(1.0f);
    EXPECT_FALSE(thread.unpaced);
}

TEST(SimulationThreadPacing, NoFrameRateDividesByZero) {
    FakeClockThread thread;
    thread.setFramesPerSecond(0);
    EXPECT_EQ(thread.framePeriod, 1000);
    thread.setFramesPerSecond(-5);
    EXPECT_EQ(thread.framePeriod, 1000);
}

}  // namespace

}  // namespace orbilon
