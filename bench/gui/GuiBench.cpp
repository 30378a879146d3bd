// Measures the window's pacing with the real scene, on the toolkit's own
// event loop: steps in 10 s at factor 1, steps per second at maximum speed
// (and how fast a menu opens meanwhile, from the key press to the menu on
// the screen), and the processor time used in step-by-step mode.
//   orbilon_gui_bench [--cpu K]
// With --cpu K the simulation thread runs on processor K only, so that its
// rate can be compared with a run without a window on the same processor.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/ZelkanMainFrame.h"
#include "scenario/Agent.h"
#include "scenario/OrbilonWorld.h"
#include "scenario/RandomWalkController.h"

namespace {

constexpr int realTimeId = 103;
constexpr int maximumSpeedId = 108;
constexpr int stepByStepId = 101;
constexpr long phaseMilliseconds = 10000;
// Menu openings during the maximum-speed phase, and how long each may take.
constexpr int menuTrials = 3;
constexpr long menuGiveUp = 3000;
constexpr std::uint32_t seed = 1;

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor time of one thread; 0 when it cannot be read.
double threadSeconds(pthread_t thread) {
    clockid_t clock;
    timespec used{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &used) != 0) return 0.0;
    return used.tv_sec + used.tv_nsec / 1e9;
}

class GuiBench : public wxApp {
public:
    bool OnInit() override {
        if (!readProcessor()) {
            std::fprintf(stderr, "usage: orbilon_gui_bench [--cpu K]\n");
            return false;
        }
        world = std::make_unique<OrbilonWorld>(
            std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seed));
        frame = new ZelkanMainFrame("Orbilon", world.get(), 600, 400, 100);
        frame->Show(true);
        SetTopWindow(frame);
        frame->Bind(wxEVT_MENU_OPEN, &GuiBench::onMenuOpen, this);
        frame->startSimulation();
        if (!pinSimulationThread()) {
            frame->Close(true);
            return true;
        }
        beginPhase(realTimeId);
        timer.Bind(wxEVT_TIMER, &GuiBench::onTimer, this);
        timer.StartOnce(phaseMilliseconds);
        menuTimer.Bind(wxEVT_TIMER, &GuiBench::onMenuTimer, this);
        pauseTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { openMenu(); });
        return true;
    }

    int OnExit() override {
        // The frame and its thread are gone; the world may go too.
        world.reset();
        return wxApp::OnExit();
    }

private:
    bool readProcessor() {
        if (argc == 1) return true;
        long value = 0;
        if (argc != 3 || argv[1] != "--cpu" || !argv[2].ToLong(&value) || value < 0 || value >= CPU_SETSIZE) {
            return false;
        }
        processor = static_cast<int>(value);
        return true;
    }

    bool pinSimulationThread() {
        if (processor < 0) return true;
        cpu_set_t processors;
        CPU_ZERO(&processors);
        CPU_SET(processor, &processors);
        const auto thread = static_cast<pthread_t>(frame->simulationThread.GetId());
        if (pthread_setaffinity_np(thread, sizeof processors, &processors) != 0) {
            std::fprintf(stderr, "orbilon_gui_bench: cannot run the simulation on processor %d\n", processor);
            return false;
        }
        std::printf("simulation thread on processor %d only\n", processor);
        return true;
    }

    // The simulation thread's processor time: steps per second of it do not
    // depend on how busy the machine is.
    double steppingSeconds() {
        return threadSeconds(static_cast<pthread_t>(frame->simulationThread.GetId()));
    }

    unsigned steps() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world->stepCount;
    }

    void beginPhase(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        phaseSteps = steps();
        phaseCpu = processSeconds();
        phaseSteppingCpu = steppingSeconds();
        watch.Start(0);
    }

    // Alt+S as a user types it, with the pointer over the window so that
    // the keyboard goes there.
    void openMenu() {
        wxUIActionSimulator user;
        user.MouseMove(frame->ClientToScreen(wxPoint(300, 200)));
        menuOpened = false;
        menuWatch.Start(0);
        user.Char('s', wxMOD_ALT);
        menuTimer.StartOnce(menuGiveUp);
    }

    void onMenuOpen(wxMenuEvent& event) {
        event.Skip();
        if (menuOpened || !menuTimer.IsRunning()) return;
        menuOpened = true;
        menuLatencies.push_back(menuWatch.Time());
        menuTimer.Stop();
        closeMenu();
    }

    void onMenuTimer(wxTimerEvent&) {
        // Never opened within the time: count it as the time given.
        menuLatencies.push_back(menuGiveUp);
        closeMenu();
    }

    void closeMenu() {
        CallAfter([] {
            wxUIActionSimulator user;
            user.Char(WXK_ESCAPE);
        });
        if (static_cast<int>(menuLatencies.size()) < menuTrials) {
            pauseTimer.StartOnce(1500);
        }
    }

    void onTimer(wxTimerEvent&) {
        const double seconds = watch.Time() / 1000.0;
        const unsigned taken = steps() - phaseSteps;
        const double cpu = processSeconds() - phaseCpu;
        const double steppingCpu = steppingSeconds() - phaseSteppingCpu;
        switch (phase++) {
        case 0:
            std::printf("factor 1: %u steps in %.3f s (target: 500 +- 5 in 10 s)\n", taken, seconds);
            beginPhase(maximumSpeedId);
            openMenuLater();
            timer.StartOnce(phaseMilliseconds);
            break;
        case 1: {
            std::printf("maximum speed: %.0f steps per second\n", taken / seconds);
            if (steppingCpu > 0.0) {
                std::printf("maximum speed per processor second of the stepping thread: %.0f steps "
                            "(the thread ran %.0f %% of the time)\n",
                            taken / steppingCpu, 100.0 * steppingCpu / seconds);
            }
            std::vector<long> sorted = menuLatencies;
            std::sort(sorted.begin(), sorted.end());
            std::printf("menu opened at maximum speed after:");
            for (long ms : menuLatencies) std::printf(" %ld ms", ms);
            if (!sorted.empty()) {
                std::printf(" (median %ld ms; target: under 300 ms)", sorted[sorted.size() / 2]);
            }
            std::printf("\n");
            beginPhase(stepByStepId);
            timer.StartOnce(500);  // let the last stepping frame finish
            break;
        }
        case 2:
            beginPhase(stepByStepId);
            timer.StartOnce(phaseMilliseconds);
            break;
        default:
            std::printf("step by step: %u steps, %.1f %% of one core (%.3f s in %.3f s; target: under 5 %%)\n", taken,
                        100.0 * cpu / seconds, cpu, seconds);
            std::fflush(stdout);
            frame->Close(true);
            break;
        }
    }

    void openMenuLater() { pauseTimer.StartOnce(2000); }

    std::unique_ptr<OrbilonWorld> world;
    ZelkanMainFrame* frame = nullptr;
    wxTimer timer;
    wxTimer menuTimer;
    wxTimer pauseTimer;
    wxStopWatch watch;
    wxStopWatch menuWatch;
    bool menuOpened = false;
    std::vector<long> menuLatencies;
    unsigned phaseSteps = 0;
    double phaseCpu = 0.0;
    double phaseSteppingCpu = 0.0;
    int phase = 0;
    int processor = -1;  // any
};

}  // namespace

wxIMPLEMENT_APP(GuiBench);
