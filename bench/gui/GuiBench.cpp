// Measures the window's pacing with the real scene, on the toolkit's own
// event loop: steps in 10 s at factor 1; steps per second at maximum speed
// (and how fast a menu opens meanwhile, from the key press to the menu on
// the screen); the processor time used in step-by-step mode.
//   orbilon_gui_bench [--cpu K] [--headless PROGRAM]
// --cpu K: the simulation thread runs on processor K only.
// --headless: between rounds at maximum speed the window pauses and
// PROGRAM (orbilon_headless) runs the same scene for as many steps as the
// round took, on the same processor when --cpu is given. A virtual
// machine's processors change speed from one minute to the next; rounds a
// few seconds apart compare the window with the program on the machine as
// it is at that moment. Each round starts the scene afresh (Reset), so that
// both run the same steps: later steps of the run cost more than early ones.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <orbilon/app/OrbilonSceneView.h>
#include <orbilon/app/ZelkanMainFrame.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

using namespace orbilon;

namespace {

constexpr int realTimeId = 103;
constexpr int maximumSpeedId = 108;
constexpr int stepByStepId = 101;
constexpr int resetId = 114;
constexpr long phaseMilliseconds = 10000;
// Rounds at maximum speed, each followed by a run without a window.
constexpr int rounds = 5;
constexpr long roundMilliseconds = 3000;
// Time for the last slice and frame to end after pausing.
constexpr long settleMilliseconds = 300;
// One menu opening in each of the first rounds, this far into the round,
// and how long it may take before it counts as never opened.
constexpr int menuTrials = 3;
constexpr long menuDelay = 1000;
constexpr long menuGiveUp = 1800;
constexpr std::uint32_t seed = 1;
constexpr double goalShare = 0.8;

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

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The "steps per second" line of the program's output; 0 when it failed.
double runHeadless(const std::string& command) {
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr) return 0.0;
    double rate = 0.0;
    char line[256];
    while (std::fgets(line, sizeof line, output) != nullptr) {
        std::sscanf(line, "steps per second: %lf", &rate);
    }
    return pclose(output) == 0 ? rate : 0.0;
}

class GuiBench : public wxApp {
public:
    bool OnInit() override {
        if (!readOptions()) {
            std::fprintf(stderr, "usage: orbilon_gui_bench [--cpu K] [--headless PROGRAM]\n");
            return false;
        }
        world = newWorld();
        view.show(world.get());
        frame = new ZelkanMainFrame("Orbilon", world.get(), 600, 400, 100);
        frame->setSceneView(&view);
        // As in the program: the old world goes when the frame has the new one.
        frame->setWorldFactory([this] {
            world = newWorld();
            view.show(world.get());
            return world.get();
        });
        frame->Show(true);
        SetTopWindow(frame);
        frame->Bind(wxEVT_MENU_OPEN, &GuiBench::onMenuOpen, this);
        frame->startSimulation();
        if (!pinSimulationThread()) {
            frame->Close(true);
            return true;
        }
        timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { next(); });
        menuTimer.Bind(wxEVT_TIMER, &GuiBench::onMenuTimer, this);
        menuDelayTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { openMenu(); });
        beginPhase(realTimeId);
        after(phaseMilliseconds, [this] { endRealTime(); });
        return true;
    }

    int OnExit() override {
        // The frame and its thread are gone; the world may go too.
        if (headless.joinable()) headless.join();
        world.reset();
        return wxApp::OnExit();
    }

private:
    bool readOptions() {
        for (int i = 1; i < argc; ++i) {
            long value = 0;
            if (argv[i] == "--cpu" && i + 1 < argc && argv[i + 1].ToLong(&value) && value >= 0 &&
                value < CPU_SETSIZE) {
                processor = static_cast<int>(value);
                i += 1;
            } else if (argv[i] == "--headless" && i + 1 < argc) {
                headlessProgram = std::string(argv[i + 1].utf8_str());
                i += 1;
            } else {
                return false;
            }
        }
        return true;
    }

    static std::unique_ptr<OrbilonWorld> newWorld() {
        return std::make_unique<OrbilonWorld>(
            std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seed));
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
        return world->stepCount();
    }

    void after(long milliseconds, std::function<void()> then) {
        pending = std::move(then);
        timer.StartOnce(milliseconds);
    }

    void next() {
        auto then = std::move(pending);
        then();
    }

    void beginPhase(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        phaseSteps = steps();
        phaseCpu = processSeconds();
        phaseSteppingCpu = steppingSeconds();
        watch.Start(0);
    }

    double phaseSeconds() { return watch.Time() / 1000.0; }

    void endRealTime() {
        std::printf("factor 1: %u steps in %.3f s (target: 500 +- 5 in 10 s)\n", steps() - phaseSteps,
                    phaseSeconds());
        beginRound();
    }

    void beginRound() {
        wxCommandEvent reset(wxEVT_MENU, resetId);
        frame->ProcessWindowEvent(reset);
        beginPhase(maximumSpeedId);
        if (round < menuTrials) menuDelayTimer.StartOnce(menuDelay);
        after(roundMilliseconds, [this] { endRound(); });
    }

    void endRound() {
        const double seconds = phaseSeconds();
        const unsigned taken = steps() - phaseSteps;
        const double steppingCpu = steppingSeconds() - phaseSteppingCpu;
        windowRates.push_back(taken / seconds);
        roundSteps = taken;
        std::printf("round %d: in the window %.0f steps per second", round + 1, taken / seconds);
        if (steppingCpu > 0.0) {
            std::printf(" (%.0f per processor second of the simulation thread, which ran %.0f %% of the time)",
                        taken / steppingCpu, 100.0 * steppingCpu / seconds);
        }
        std::fflush(stdout);
        beginPhase(stepByStepId);
        after(settleMilliseconds, [this] { runWithoutWindow(); });
    }

    // Off the interface thread, so that the paused window stays responsive.
    void runWithoutWindow() {
        if (headlessProgram.empty()) {
            roundDone(0.0);
            return;
        }
        std::string command = "'" + headlessProgram + "' " + std::to_string(roundSteps) + " " + std::to_string(seed);
        if (processor >= 0) command = "taskset -c " + std::to_string(processor) + " " + command;
        if (headless.joinable()) headless.join();
        headless = std::thread([this, command] {
            const double rate = runHeadless(command);
            CallAfter([this, rate] { roundDone(rate); });
        });
    }

    void roundDone(double headlessRate) {
        if (headlessRate > 0.0) {
            headlessRates.push_back(headlessRate);
            std::printf("; without a window %.0f: %.0f %%", headlessRate, 100.0 * windowRates.back() / headlessRate);
        } else if (!headlessProgram.empty()) {
            std::printf("; the run without a window failed");
        }
        std::printf("\n");
        if (++round < rounds) {
            beginRound();
            return;
        }
        reportMaximumSpeed();
        beginPhase(stepByStepId);
        after(phaseMilliseconds, [this] { endStepByStep(); });
    }

    void reportMaximumSpeed() {
        const double window = median(windowRates);
        std::printf("maximum speed: %.0f steps per second (median of %d rounds of %.0f s)\n", window, rounds,
                    roundMilliseconds / 1000.0);
        if (headlessRates.size() == windowRates.size()) {
            const double without = median(headlessRates);
            std::printf("without a window: %.0f steps per second (median of the runs between the rounds)\n",
                        without);
            std::vector<double> shares;
            for (std::size_t i = 0; i < windowRates.size(); ++i) shares.push_back(windowRates[i] / headlessRates[i]);
            std::printf("maximum speed in the window: %.0f %% of the rate without a window, round by round %.0f %% "
                        "(median; target: at least %.0f %%)\n",
                        100.0 * window / without, 100.0 * median(shares), 100.0 * goalShare);
        }
        std::printf("menu opened at maximum speed after:");
        for (long ms : menuLatencies) std::printf(" %ld ms", ms);
        if (!menuLatencies.empty()) {
            std::printf(" (median %ld ms; target: under 300 ms)", median(menuLatencies));
        }
        std::printf("\n");
        std::fflush(stdout);
    }

    void endStepByStep() {
        const double seconds = phaseSeconds();
        const double cpu = processSeconds() - phaseCpu;
        std::printf("step by step: %u steps, %.1f %% of one core (%.3f s in %.3f s; target: under 5 %%)\n",
                    steps() - phaseSteps, 100.0 * cpu / seconds, cpu, seconds);
        std::fflush(stdout);
        frame->Close(true);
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
    }

    std::unique_ptr<OrbilonWorld> world;
    OrbilonSceneView view;
    ZelkanMainFrame* frame = nullptr;
    wxTimer timer;
    std::function<void()> pending;
    wxTimer menuTimer;
    wxTimer menuDelayTimer;
    wxStopWatch watch;
    wxStopWatch menuWatch;
    bool menuOpened = false;
    std::vector<long> menuLatencies;
    unsigned phaseSteps = 0;
    double phaseCpu = 0.0;
    double phaseSteppingCpu = 0.0;
    int round = 0;
    std::vector<double> windowRates;
    std::vector<double> headlessRates;
    std::thread headless;
    int processor = -1;  // any
    std::string headlessProgram;
    unsigned roundSteps = 0;
};

}  // namespace

wxIMPLEMENT_APP(GuiBench);
