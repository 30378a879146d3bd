#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>

#include <orbilon/app/SimulationLock.h>

#include <wx/stopwatch.h>
#include <wx/thread.h>

namespace orbilon {

class RedrawTarget;
class SimulationWorld;

// Runs the world against the real clock: once per frame it has the frame
// redraw the picture, then steps the world as often as the time factor and
// the frame period allow. At maximum speed it steps unpaced, in short
// slices, while the redraw goes on.
class SimulationThread : public wxThread {
public:
    explicit SimulationThread(RedrawTarget* redrawTarget);
    ~SimulationThread() override;

    void setTimeFactor(float factor);
    // Steps as fast as the machine allows; the picture keeps its frame rate.
    void setMaximumSpeed();
    // Below one frame per second counts as one.
    void setFramesPerSecond(int fps);
    void setStepByStep();
    // One step at once from the calling thread, whatever the mode.
    void stepOnce();

    SimulationWorld* world;
    // Called after every step of the world, under simulationLock, on the
    // thread that stepped; empty: nothing. Set under simulationLock.
    std::function<void()> afterStep;
    float timeFactor;
    int framePeriod;
    bool stepByStep;
    bool unpaced;
    float dueTime;
    wxStopWatch clock;
    RedrawTarget* redrawTarget;
    // Makes world calls, painter use and pacing fields exclusive between the
    // GUI thread and this one.
    SimulationLock simulationLock;

protected:
    ExitCode Entry() override;
    // One frame: the redraw, then a step-by-step pause or the paced steps.
    // False when deletion was requested while waiting for the redraw.
    bool runFrame();
    void pace();
    // Steps unpaced until the frame period is used and the redraw is done.
    bool runUnpacedFrame();

    // Real time and sleeping; tests drive the pacing with a fake clock.
    virtual long clockTime();
    virtual void restartClock();
    virtual long frameTime();
    virtual void restartFrameClock();
    virtual void sleepFor(unsigned long milliseconds);
    // Has the target redraw the picture and waits until it is done.
    virtual bool redrawFrame();
    // Deletion requested (wxThread::TestDestroy, on this thread only).
    virtual bool stopRequested();
    // Hands the redraw to the target; returns its ticket.
    virtual unsigned long requestRedraw();
    // True once the redraw of `ticket` is done.
    virtual bool redrawDoneFor(unsigned long ticket);

private:
    // Callers hold simulationLock.
    void restartPacing(float factor);
    // Steps while the lock is not wanted and the slice lasts; callers hold
    // simulationLock.
    void stepSlice();
    // One step of the world and what follows it; callers hold simulationLock.
    void stepWorld();

    wxStopWatch frameClock;

    // Completion of redraws handed to the GUI thread.
    std::mutex redrawMutex;
    std::condition_variable redrawDone;
    unsigned long redrawsRequested;
    unsigned long redrawsCompleted;
};

}  // namespace orbilon
