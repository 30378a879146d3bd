#pragma once

#include <condition_variable>
#include <mutex>

#include <wx/stopwatch.h>
#include <wx/thread.h>

class SimulationWorld;
class ZelkanMainFrame;

// Runs the world against the real clock: once per frame it has the frame
// redraw the picture, then steps the world as often as the time factor and
// the frame period allow.
class SimulationThread : public wxThread {
public:
    explicit SimulationThread(ZelkanMainFrame* frame);
    ~SimulationThread() override;

    void setTimeFactor(float factor);
    void setFramesPerSecond(int fps);
    void setStepByStep();
    // One step at once from the calling thread, whatever the mode.
    void stepOnce();

    SimulationWorld* world;
    float timeFactor;
    int framePeriod;
    bool stepByStep;
    float dueTime;
    wxStopWatch clock;
    ZelkanMainFrame* frame;
    // Makes world calls, painter use and pacing fields exclusive between the
    // GUI thread and this one.
    wxMutex simulationLock;

protected:
    ExitCode Entry() override;
    // One frame: the redraw, then a step-by-step pause or the paced steps.
    // False when deletion was requested while waiting for the redraw.
    bool runFrame();
    void pace();

    // Real time and sleeping; tests drive the pacing with a fake clock.
    virtual long clockTime();
    virtual void restartClock();
    virtual long frameTime();
    virtual void restartFrameClock();
    virtual void sleepFor(unsigned long milliseconds);
    // Has the frame redraw the picture and waits until it is done.
    virtual bool redrawFrame();

private:
    // Callers hold simulationLock.
    void restartPacing(float factor);

    wxStopWatch frameClock;

    // Completion of redraws handed to the GUI thread.
    std::mutex redrawMutex;
    std::condition_variable redrawDone;
    unsigned long redrawsRequested;
    unsigned long redrawsCompleted;
};
