#include <orbilon/app/SimulationThread.h>

#include <algorithm>
#include <chrono>

#include <orbilon/app/RedrawTarget.h>
#include <orbilon/model/SimulationWorld.h>

namespace orbilon {

namespace {
constexpr float initialTimeFactor = 1.0f;
constexpr int initialFramesPerSecond = 30;
// A lead over real time this small is not worth a sleep.
constexpr long sleepThreshold = 5;
// Pacing starts afresh after this long, forgetting any backlog or lead.
constexpr long restartAfter = 100000;
constexpr float millisecondsPerSecond = 1000.0f;
// How often a wait for the GUI thread looks for a deletion request.
constexpr std::chrono::milliseconds redrawPoll(10);
// The longest the lock is held for unpaced steps at a time.
constexpr std::chrono::microseconds sliceLength(1000);
// Steps between two looks at the clock within a slice: reading it costs a
// noticeable share of a step, and a few steps are far below a slice.
constexpr int stepsPerClockRead = 8;
constexpr int minimumFramesPerSecond = 1;
}  // namespace

SimulationThread::SimulationThread(RedrawTarget* redrawTarget_)
    : wxThread(wxTHREAD_JOINABLE),
      world(nullptr),
      timeFactor(initialTimeFactor),
      framePeriod(0),
      stepByStep(false),
      unpaced(false),
      dueTime(0.0f),
      redrawTarget(redrawTarget_),
      redrawsRequested(0),
      redrawsCompleted(0) {
    setTimeFactor(initialTimeFactor);
    setFramesPerSecond(initialFramesPerSecond);
}

SimulationThread::~SimulationThread() = default;

void SimulationThread::setTimeFactor(float factor) {
    SimulationLockGuard lock(simulationLock);
    restartPacing(factor);
}

void SimulationThread::setMaximumSpeed() {
    SimulationLockGuard lock(simulationLock);
    restartPacing(timeFactor);
    unpaced = true;
}

void SimulationThread::setFramesPerSecond(int fps) {
    SimulationLockGuard lock(simulationLock);
    framePeriod = 1000 / std::max(fps, minimumFramesPerSecond);
}

void SimulationThread::setStepByStep() {
    SimulationLockGuard lock(simulationLock);
    stepByStep = true;
}

void SimulationThread::stepOnce() {
    SimulationLockGuard lock(simulationLock);
    stepWorld();
}

void SimulationThread::stepWorld() {
    world->step();
    if (afterStep) afterStep();
}

void SimulationThread::restartPacing(float factor) {
    timeFactor = factor;
    stepByStep = false;
    unpaced = false;
    dueTime = 0.0f;
    restartClock();
}

wxThread::ExitCode SimulationThread::Entry() {
    restartFrameClock();
    {
        SimulationLockGuard lock(simulationLock);
        restartClock();
    }
    while (!TestDestroy()) {
        if (!runFrame()) {
            break;
        }
    }
    return 0;
}

bool SimulationThread::runFrame() {
    restartFrameClock();
    bool unpacedFrame;
    {
        SimulationLockGuard lock(simulationLock);
        unpacedFrame = unpaced && !stepByStep;
    }
    if (unpacedFrame) {
        return runUnpacedFrame();
    }
    if (!redrawFrame()) {
        return false;
    }
    bool pausing;
    unsigned long period;
    {
        SimulationLockGuard lock(simulationLock);
        pausing = stepByStep;
        period = static_cast<unsigned long>(framePeriod);
    }
    if (pausing) {
        sleepFor(period);
        return true;
    }
    do {
        pace();
        SimulationLockGuard lock(simulationLock);
        stepWorld();
        dueTime = static_cast<float>(dueTime + world->timeStep() / timeFactor);
        period = static_cast<unsigned long>(framePeriod);
    } while (static_cast<unsigned long>(frameTime()) < period);
    return true;
}

void SimulationThread::pace() {
    long target;
    long elapsed;
    {
        SimulationLockGuard lock(simulationLock);
        target = static_cast<long>(dueTime * millisecondsPerSecond);
        elapsed = clockTime();
    }
    if (target > elapsed && target - elapsed > sleepThreshold) {
        sleepFor(static_cast<unsigned long>(target - elapsed));
    }
    if (elapsed > restartAfter) {
        SimulationLockGuard lock(simulationLock);
        restartPacing(timeFactor);
    }
}

// The redraw runs on the GUI thread meanwhile: it gets the lock between two
// slices, and a slice ends early when the lock is wanted.
bool SimulationThread::runUnpacedFrame() {
    const unsigned long ticket = requestRedraw();
    for (;;) {
        if (stopRequested()) {
            return false;
        }
        unsigned long period;
        {
            simulationLock.lockAfterWaiters();
            SimulationLockGuard lock(simulationLock, std::adopt_lock);
            if (!unpaced || stepByStep) {
                break;  // the mode changed; the next frame follows it
            }
            stepSlice();
            period = static_cast<unsigned long>(framePeriod);
        }
        if (static_cast<unsigned long>(frameTime()) >= period && redrawDoneFor(ticket)) {
            return true;
        }
    }
    while (!redrawDoneFor(ticket)) {
        if (stopRequested()) {
            return false;
        }
        std::unique_lock<std::mutex> guard(redrawMutex);
        redrawDone.wait_for(guard, redrawPoll);
    }
    return true;
}

void SimulationThread::stepSlice() {
    const auto end = std::chrono::steady_clock::now() + sliceLength;
    for (int sinceClockRead = 1;; ++sinceClockRead) {
        stepWorld();
        if (simulationLock.wanted()) return;
        if (sinceClockRead == stepsPerClockRead) {
            if (std::chrono::steady_clock::now() >= end) return;
            sinceClockRead = 0;
        }
    }
}

bool SimulationThread::stopRequested() { return TestDestroy(); }

long SimulationThread::clockTime() { return clock.Time(); }

void SimulationThread::restartClock() { clock.Start(0); }

long SimulationThread::frameTime() { return frameClock.Time(); }

void SimulationThread::restartFrameClock() { frameClock.Start(0); }

void SimulationThread::sleepFor(unsigned long milliseconds) { wxThread::Sleep(milliseconds); }

unsigned long SimulationThread::requestRedraw() {
    unsigned long ticket;
    {
        std::lock_guard<std::mutex> guard(redrawMutex);
        ticket = ++redrawsRequested;
    }
    redrawTarget->redrawLater([this, ticket] {
        {
            std::lock_guard<std::mutex> guard(redrawMutex);
            redrawsCompleted = ticket;
        }
        redrawDone.notify_all();
    });
    return ticket;
}

bool SimulationThread::redrawDoneFor(unsigned long ticket) {
    std::lock_guard<std::mutex> guard(redrawMutex);
    return redrawsCompleted >= ticket;
}

bool SimulationThread::redrawFrame() {
    // The wait holds no lock and gives up when deletion is requested, so a
    // frame being destroyed can never leave this thread waiting.
    const unsigned long ticket = requestRedraw();
    std::unique_lock<std::mutex> guard(redrawMutex);
    while (redrawsCompleted < ticket) {
        if (TestDestroy()) {
            return false;
        }
        redrawDone.wait_for(guard, redrawPoll);
    }
    return true;
}

}  // namespace orbilon
