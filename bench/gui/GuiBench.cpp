// Measures the window's pacing with the real scene, on the toolkit's own
// event loop: steps in 10 s at factor 1, steps per second at maximum speed,
// and the processor time used in step-by-step mode.
#include <sys/resource.h>

#include <cstdio>

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include "app/ZelkanMainFrame.h"
#include "scenario/OrbilonWorld.h"

namespace {

constexpr int realTimeId = 103;
constexpr int maximumSpeedId = 108;
constexpr int stepByStepId = 101;
constexpr long phaseMilliseconds = 10000;

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class GuiBench : public wxApp {
public:
    bool OnInit() override {
        frame = new ZelkanMainFrame("Orbilon", &world, 600, 400, 100);
        frame->Show(true);
        SetTopWindow(frame);
        frame->startSimulation();
        beginPhase(realTimeId);
        timer.Bind(wxEVT_TIMER, &GuiBench::onTimer, this);
        timer.StartOnce(phaseMilliseconds);
        return true;
    }

private:
    unsigned steps() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world.stepCount;
    }

    void beginPhase(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        phaseSteps = steps();
        phaseCpu = processSeconds();
        watch.Start(0);
    }

    void onTimer(wxTimerEvent&) {
        const double seconds = watch.Time() / 1000.0;
        const unsigned taken = steps() - phaseSteps;
        const double cpu = processSeconds() - phaseCpu;
        switch (phase++) {
        case 0:
            std::printf("factor 1: %u steps in %.3f s (target: 500 +- 5 in 10 s)\n", taken, seconds);
            beginPhase(maximumSpeedId);
            timer.StartOnce(phaseMilliseconds);
            break;
        case 1:
            std::printf("maximum speed: %.0f steps per second\n", taken / seconds);
            beginPhase(stepByStepId);
            timer.StartOnce(500);  // let the last stepping frame finish
            break;
        case 2:
            beginPhase(stepByStepId);
            timer.StartOnce(phaseMilliseconds);
            break;
        default:
            std::printf("step by step: %u steps, %.1f %% of one core (%.3f s in %.3f s; target: under 5 %%)\n", taken,
                        100.0 * cpu / seconds, cpu, seconds);
            frame->Close(true);
            break;
        }
    }

    OrbilonWorld world;
    ZelkanMainFrame* frame = nullptr;
    wxTimer timer;
    wxStopWatch watch;
    unsigned phaseSteps = 0;
    double phaseCpu = 0.0;
    int phase = 0;
};

}  // namespace

wxIMPLEMENT_APP(GuiBench);
