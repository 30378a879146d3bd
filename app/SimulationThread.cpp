#include "app/SimulationThread.h"

#include <chrono>

#include "app/ZelkanMainFrame.h"
#include "model/SimulationWorld.h"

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
}  // namespace

SimulationThread::SimulationThread(ZelkanMainFrame* frame_)
    : wxThread(wxTHREAD_JOINABLE),
      world(nullptr),
      timeFactor(initialTimeFactor),
      framePeriod(0),
      stepByStep(false),
      dueTime(0.0f),
      frame(frame_),
      redrawsRequested(0),
      redrawsCompleted(0) {
    setTimeFactor(initialTimeFactor);
    setFramesPerSecond(initialFramesPerSecond);
}

SimulationThread::~SimulationThread() = default;

void SimulationThread::setTimeFactor(float factor) {
    wxMutexLocker lock(simulationLock);
    restartPacing(factor);
}

void SimulationThread::setFramesPerSecond(int fps) {
    wxMutexLocker lock(simulationLock);
    framePeriod = 1000 / fps;
}

void SimulationThread::setStepByStep() {
    wxMutexLocker lock(simulationLock);
    stepByStep = true;
}

void SimulationThread::stepOnce() {
    wxMutexLocker lock(simulationLock);
    world->step();
}

void SimulationThread::restartPacing(float factor) {
    timeFactor = factor;
    stepByStep = false;
    dueTime = 0.0f;
    restartClock();
}

wxThread::ExitCode SimulationThread::Entry() {
    restartFrameClock();
    {
        wxMutexLocker lock(simulationLock);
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
    if (!redrawFrame()) {
        return false;
    }
    bool pausing;
    unsigned long period;
    {
        wxMutexLocker lock(simulationLock);
        pausing = stepByStep;
        period = static_cast<unsigned long>(framePeriod);
    }
    if (pausing) {
        sleepFor(period);
        return true;
    }
    do {
        pace();
        wxMutexLocker lock(simulationLock);
        world->step();
        dueTime = static_cast<float>(dueTime + world->timeStep() / timeFactor);
        period = static_cast<unsigned long>(framePeriod);
    } while (static_cast<unsigned long>(frameTime()) < period);
    return true;
}

void SimulationThread::pace() {
    long target;
    long elapsed;
    {
        wxMutexLocker lock(simulationLock);
        target = static_cast<long>(dueTime * millisecondsPerSecond);
        elapsed = clockTime();
    }
    if (target > elapsed && target - elapsed > sleepThreshold) {
        sleepFor(static_cast<unsigned long>(target - elapsed));
    }
    if (elapsed > restartAfter) {
        wxMutexLocker lock(simulationLock);
        restartPacing(timeFactor);
    }
}

long SimulationThread::clockTime() { return clock.Time(); }

void SimulationThread::restartClock() { clock.Start(0); }

long SimulationThread::frameTime() { return frameClock.Time(); }

void SimulationThread::restartFrameClock() { frameClock.Start(0); }

void SimulationThread::sleepFor(unsigned long milliseconds) { wxThread::Sleep(milliseconds); }

bool SimulationThread::redrawFrame() {
    // GTK draws and writes the status bar only on the GUI thread. The wait
    // holds no lock and gives up when deletion is requested, so a frame
    // being destroyed can never leave this thread waiting.
    unsigned long ticket;
    {
        std::lock_guard<std::mutex> guard(redrawMutex);
        ticket = ++redrawsRequested;
    }
    frame->CallAfter([this, ticket] {
        frame->redraw();
        {
            std::lock_guard<std::mutex> guard(redrawMutex);
            redrawsCompleted = ticket;
        }
        redrawDone.notify_all();
    });
    std::unique_lock<std::mutex> guard(redrawMutex);
    while (redrawsCompleted < ticket) {
        if (TestDestroy()) {
            return false;
        }
        redrawDone.wait_for(guard, redrawPoll);
    }
    return true;
}
