// Runs the scene without a window:
//   orbilon_headless [--controller FILE] [--lesion LIST] [--clamp LIST]
//                    [--record FILE [--every K] [--contacts]] STEPS SEED [SCENE_FILE]
// Prints the stepping rate and each agent's final pose (and, for a network,
// its neurons' final states); records the run to an HDF5 file on request.
// Ctrl+C or SIGTERM stops it at a whole step, with the recording complete.

#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <orbilon/model/World.h>
#include <orbilon/recording/Recorder.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/Lesion.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>

using namespace orbilon;

namespace {

// Turns the command line into a world with its agents, steps that world up to the requested count
// and prints the results. Arguments are checked first, then the lesion and the controller
// prototype are made, then the world, then the optional recorder, so a mistake found along the way
// ends the run before any step is taken. Every agent's controller comes from one factory in main,
// which also notes the seeds that the recording later describes. The signal handler shares only a
// flag with the stepping loops, which read it between steps. This status marks whatever is refused
// before stepping.
constexpr int usageStatus = 2;

// The stream is a parameter because --help prints to stdout as a normal result, while a usage
// error prints to stderr. The whole text is one format string with a single %s for the program
// name, so a literal percent sign added to it must be written as %%.
void printUsage(std::FILE* to, const char* program) {
    std::fprintf(to,
                 "usage: %s [--controller FILE] [--lesion LIST] [--clamp LIST]\n"
                 "          [--record FILE [--every K] [--contacts]] STEPS SEED [SCENE_FILE]\n"
                 "  STEPS       number of steps to run (0 or more)\n"
                 "  SEED        seed of the agents' random walks (1 or more; 0 seeds from the "
                 "clock);\n"
                 "              agent i (from 0) walks with seed (SEED + 2654435769 * i) mod 2^32,\n"
                 "              or 1 where that is 0, so agent 0 keeps SEED itself\n"
                 "  SCENE_FILE  the scene to run (docs/scene-format.md); without it, the "
                 "program's scene\n"
                 "  --controller FILE  every agent decides with the controller in FILE, linear or\n"
                 "              recurrent (docs/controller-format.md), instead of the random walk\n"
                 "  --lesion LIST      inputs held at 0: eyes, left-eye, right-eye, touch,\n"
                 "              left-touch, right-touch, axis, push, left-push, right-push or\n"
                 "              indices 0 to 34, comma-separated\n"
                 "  --clamp LIST       neurons of a recurrent controller whose firing is held:\n"
                 "              \"3\" at 0, \"5=0.5\" at 0.5, comma-separated\n"
                 "  --record FILE      records the run to FILE, an HDF5 file (h5py, Orbilon's\n"
                 "              Python package): every body's pose, every agent's inputs, sensed\n"
                 "              values, outputs, drives' pushes and neurons, each step. While it\n"
                 "              runs the data goes to FILE.partial, flushed about every 0.5 s,\n"
                 "              and is renamed to FILE at the end, also after Ctrl+C or SIGTERM,\n"
                 "              which stop the run at a whole step. A killed run leaves\n"
                 "              FILE.partial, which opens with h5py.File(name, \"r\", swmr=True)\n"
                 "              and orbilon.load_recording\n"
                 "  --every K          with --record: keeps only the steps whose number is a\n"
                 "              multiple of K (default 1)\n"
                 "  --contacts         with --record: keeps every step's contacts too\n",
                 program);
}

int usage(const char* program) {
    printUsage(stderr, program);
    return usageStatus;
}

// Prints one line without the usage text, for arguments that are well formed but cannot be used.
// It returns the status so that main can report and leave in one statement.
int refuse(const char* program, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return usageStatus;
}

// Accepts only a plain decimal number that fits in `max`.
bool parseCount(const char* text, std::uint64_t max, std::uint64_t& value) {
    // The first character must be a digit, which rules out an empty string, a sign and leading
    // spaces.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    std::uint64_t result = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(*c - '0');
        // Tests before multiplying, so the sum itself never overflows. With max 4294967295,
        // "4294967296" reaches result 429496729 and digit 6; (max - 6) / 10 is 429496728, so it is
        // refused. With a last digit of 5 the limit is 429496729 and the number passes. The
        // subtraction needs max to be at least 9, which holds for both limits used here.
        if (result > (max - digit) / 10) return false;
        result = result * 10 + digit;
    }
    // Written only on success, so a refused text leaves the caller's value as it was.
    value = result;
    return true;
}

// The pointers refer to argv's own strings, so nothing is copied or freed. Null means the option
// was not given, which is also how parseOptions notices a repeated one.
struct Options {
    const char* controllerFile = nullptr;
    const char* lesionList = nullptr;
    const char* clampList = nullptr;
    const char* recordFile = nullptr;
    const char* everyText = nullptr;
    bool contacts = false;
    std::vector<const char*> positional;
};

// Fills `options`; on a mistake, says what is wrong in `problem` (empty for
// a plain usage error) and returns false.
bool parseOptions(int argc, char** argv, Options& options, std::string& problem) {
    int i = 1;
    // Options must come before the positional arguments: the loop ends at the first argument that
    // does not start with two dashes, and everything after it is taken as positional.
    for (; i < argc && std::string_view(argv[i]).substr(0, 2) == "--"; ++i) {
        const std::string_view name = argv[i];
        if (name == "--contacts") {
            if (options.contacts) {
                problem = "--contacts given twice";
                return false;
            }
            options.contacts = true;
            continue;
        }
        // Picks the field that the option fills, so that the checks for an unknown name, a repeat
        // and a missing value are written once for all options that take a value. A new option of
        // that kind needs a field in Options and a line here.
        const char** slot = name == "--controller" ? &options.controllerFile
                            : name == "--lesion"   ? &options.lesionList
                            : name == "--clamp"    ? &options.clampList
                            : name == "--record"   ? &options.recordFile
                            : name == "--every"    ? &options.everyText
                                                   : nullptr;
        if (slot == nullptr) {
            problem = "unknown option '" + std::string(name) + "'";
            return false;
        }
        if (*slot != nullptr) {
            problem = std::string(name) + " given twice";
            return false;
        }
        if (i + 1 >= argc) {
            problem = std::string(name) + " needs a value";
            return false;
        }
        *slot = argv[++i];
    }
    // Checked after the loop, so --every or --contacts may stand before --record. When both are
    // given without it, the message names --contacts.
    if (options.recordFile == nullptr && (options.everyText != nullptr || options.contacts)) {
        problem = std::string(options.contacts ? "--contacts" : "--every") + " needs --record FILE";
        return false;
    }
    for (; i < argc; ++i) options.positional.push_back(argv[i]);
    // A wrong number of positional arguments leaves the problem text empty, which makes main print
    // the full usage.
    return options.positional.size() == 2 || options.positional.size() == 3;
}

// The two lists are parsed in separate try blocks so that each message can name the option at
// fault. The exception keeps its type, and main turns it into a refusal.
Lesion lesionOf(const Options& options) {
    Lesion lesion;
    try {
        if (options.lesionList != nullptr)
            for (int input : Lesion::parseInputs(options.lesionList)) lesion.holdInput(input);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("--lesion: ") + e.what());
    }
    try {
        if (options.clampList != nullptr)
            for (const Lesion::Clamp& c : Lesion::parseClamps(options.clampList)) lesion.clampNeuron(c.neuron, c.firing);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("--clamp: ") + e.what());
    }
    return lesion;
}

// The controller every agent gets a fresh copy of, with the lesion applied.
std::unique_ptr<ParametricController> loadController(const Options& options, const Lesion& lesion) {
    // A null result stands for the random walk, and the code below tests the prototype for null to
    // tell the two cases apart. Clamps are refused here because there is no neuron to hold; held
    // inputs are fine, as the factory in main gives the lesion to each walk.
    if (options.controllerFile == nullptr) {
        if (!lesion.clamps().empty())
            throw std::invalid_argument("--clamp: the random walk has no neurons; clamping needs "
                                        "--controller with a ctrnn-controller file");
        return nullptr;
    }
    std::unique_ptr<ParametricController> controller;
    try {
        controller = ParametricController::load(options.controllerFile);
    } catch (const FileFormatError& e) {
        // Rethrown as invalid_argument so that main needs a single handler for everything wrong
        // with the lesion or the controller.
        throw std::invalid_argument(std::string("--controller: ") + e.what());
    }
    if (!lesion.clamps().empty() && controller->neuronCount() == 0)
        throw std::invalid_argument(std::string("--clamp: ") + options.controllerFile + " holds a " +
                                    controller->kind() + ", which has no neurons to clamp");
    try {
        controller->setLesion(lesion);
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string("--clamp: ") + e.what());
    }
    return controller;
}

void printNeurons(const std::string& label, const Controller& controller) {
    const std::size_t n = controller.neuronCount();
    if (n == 0) return;
    std::printf("%s neurons:", label.c_str());
    for (std::size_t i = 0; i < n; ++i) std::printf(" %.17g", controller.neuronStates()[i]);
    std::printf("\n");
}

// The type a signal handler may portably write. Zero means no signal has arrived; otherwise it
// holds the signal's number, which also goes into the exit status.
volatile std::sig_atomic_t stopSignal = 0;

void stopAtAWholeStep(int signal) { stopSignal = signal; }

// The run as a recording describes it.
RunInfo runInfo(const std::string& sceneText, const std::vector<Agent*>& agents, const ParametricController* prototype,
                const std::vector<std::uint32_t>& seeds, std::uint32_t seed) {
    // Needs a seed for each agent, in the same order, when there is no prototype. The lists of
    // controllers and lesions get one entry per agent, so entry i of each describes agent i.
    RunInfo info;
    info.scene = sceneText;
    info.seed = seed;
    info.orbilonVersion = ORBILON_VERSION;
    for (std::size_t i = 0; i < agents.size(); ++i) {
        if (prototype != nullptr) {
            std::ostringstream text;
            prototype->write(text);
            info.controllers.push_back(text.str());
        } else {
            info.controllers.push_back(RunInfo::randomWalk(seeds[i]));
        }
        // Read back from the agent's own controller rather than from the options, so the recording
        // states what that controller reports.
        info.lesions.push_back(agents[i]->decisionMaker().lesion().describe());
    }
    return info;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "orbilon_headless";
    // Recognised only as the sole argument; next to others, parseOptions reports --help as an
    // unknown option.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        printUsage(stdout, program);
        return 0;
    }
    Options options;
    std::string problem;
    if (!parseOptions(argc, argv, options, problem)) {
        if (problem.empty()) return usage(program);
        std::fprintf(stderr, "%s: %s (see %s --help)\n", program, problem.c_str(), program);
        return usageStatus;
    }
    std::uint64_t steps = 0;
    std::uint64_t seed = 0;
    if (!parseCount(options.positional[0], std::numeric_limits<std::uint64_t>::max(), steps) ||
        !parseCount(options.positional[1], std::numeric_limits<std::uint32_t>::max(), seed)) {
        return usage(program);
    }
    std::uint64_t every = 1;
    if (options.everyText != nullptr &&
        (!parseCount(options.everyText, std::numeric_limits<std::uint64_t>::max(), every) || every == 0))
        return refuse(program, std::string("--every: '") + options.everyText + "' is not a whole number of 1 or more");
    // Seed 0 reads the clock once, for every agent's walk to derive from.
    const auto runSeed = seed != 0 ? static_cast<std::uint32_t>(seed)
                                   : static_cast<std::uint32_t>(RandomWalkController::systemClock());
    // Filled by newController, one seed per call. It must be declared before that lambda and
    // outlive it, because the lambda holds a reference to it.
    std::vector<std::uint32_t> seeds;

    Lesion lesion;
    std::unique_ptr<ParametricController> prototype;
    try {
        lesion = lesionOf(options);
        prototype = loadController(options, lesion);
    } catch (const std::invalid_argument& e) {
        return refuse(program, e.what());
    }
    const auto newController = [runSeed, &seeds, &prototype, &lesion]() -> std::unique_ptr<Controller> {
        // The size before the push is the index of the agent being served: 0 on the first call, 1
        // on the second. Controllers must therefore be made once per agent and in agent order. A
        // seed is noted even when a prototype is copied and no walk uses it.
        seeds.push_back(SceneFile::agentSeed(runSeed, seeds.size()));
        if (prototype) return prototype->copy();
        auto walk = std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seeds.back());
        walk->setLesion(lesion);
        return walk;
    };

    // Without a file, the program's scene exactly as the program builds it.
    std::unique_ptr<World> world;
    // Plain pointers to agents that belong to the world, so they must not be used after it is
    // destroyed.
    std::vector<Agent*> agents;
    std::ostringstream sceneText;
    if (options.positional.size() == 3) {
        try {
            const SceneFile scene = SceneFile::load(options.positional[2]);
            // The text comes from the scene as loaded, not from the raw file, and goes into the
            // recording.
            scene.write(sceneText);
            world = std::make_unique<World>();
            std::vector<std::unique_ptr<Controller>> controllers;
            for (std::size_t i = 0; i < scene.agents.size(); ++i) controllers.push_back(newController());
            agents = scene.build(*world, std::move(controllers));
        } catch (const FileFormatError& e) {
            return refuse(program, e.what());
        }
    } else {
        auto scene = std::make_unique<OrbilonWorld>(newController());
        // Taken before the move, which leaves scene null. The pointer stays valid because moving a
        // unique_ptr hands over ownership without moving the object.
        agents.push_back(&scene->agent());
        world = std::move(scene);
        OrbilonWorld::scene().write(sceneText);
    }

    // Declared after the world, so it is destroyed before it on every way out of main.
    std::unique_ptr<Recorder> recorder;
    if (options.recordFile != nullptr) {
        try {
            RecordingOptions recording;
            recording.every = every;
            recording.contacts = options.contacts;
            recorder = std::make_unique<Recorder>(options.recordFile, *world,
                                                  runInfo(sceneText.str(), agents, prototype.get(), seeds, runSeed),
                                                  recording);
        } catch (const RecordingError& e) {
            return refuse(program, std::string("--record: ") + e.what());
        }
    }
    std::signal(SIGINT, stopAtAWholeStep);
    std::signal(SIGTERM, stopAtAWholeStep);

    // The measured time includes the recording and closing the file, so rates with and without
    // --record are not directly comparable.
    const auto start = std::chrono::steady_clock::now();
    // Declared outside the try block so that the error message can use it. A step counts only once
    // it is also recorded: if recording the fifth step fails, the message says 4 steps.
    std::uint64_t taken = 0;
    try {
        if (recorder) {
            // The flag is read before each step, so a signal lets the current step and its
            // recording finish, and close still runs afterwards.
            for (; taken < steps && stopSignal == 0; ++taken) {
                world->step();
                recorder->record();
            }
            recorder->close();
        } else {
            for (; taken < steps && stopSignal == 0; ++taken) world->step();
        }
    } catch (const RecordingError& e) {
        std::fprintf(stderr, "%s: --record: %s (after %" PRIu64 " steps)\n", program, e.what(), taken);
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // From here on the count is what was really run, so an interrupted run reports its true number
    // of steps and rate.
    steps = taken;

    const double seconds = elapsed.count();
    // Guards the division for a run too short for the clock to measure; with 0 steps the rate is 0
    // either way.
    const double rate = seconds > 0.0 ? static_cast<double>(steps) / seconds : 0.0;
    std::printf("steps: %" PRIu64 "\n", steps);
    std::printf("seconds: %.6f\n", seconds);
    // The window benchmark in bench/gui reads this line by its exact prefix, so changing the
    // wording would make it see a rate of 0.
    std::printf("steps per second: %.0f\n", rate);
    std::printf("bodies: %zu\n", world->bodies().size());
    if (!lesion.empty()) std::printf("lesion: %s\n", lesion.describe().c_str());
    // 17 significant digits read back as the same doubles.
    for (std::size_t i = 0; i < agents.size(); ++i) {
        // Labels count from 1 and the first has no number: "agent", "agent 2", "agent 3". The
        // usage text counts agents from 0, so its agent 1 is "agent 2" here.
        const std::string label = i == 0 ? "agent" : "agent " + std::to_string(i + 1);
        std::printf("%s pose: x %.17g y %.17g angle %.17g\n", label.c_str(), agents[i]->position.x,
                    agents[i]->position.y, agents[i]->angle);
        printNeurons(label, agents[i]->decisionMaker());
    }
    if (recorder) std::printf("recorded: %" PRIu64 " steps to %s\n", recorder->recordedSteps(), recorder->path().c_str());
    // Results are printed before this point, so an interrupted run still shows its poses. A signal
    // that comes after the last step also ends up here.
    if (stopSignal != 0) {
        std::fprintf(stderr, "%s: stopped by signal %d after %" PRIu64 " steps\n", program,
                     static_cast<int>(stopSignal), steps);
        // The shell convention for a process ended by a signal: 130 for SIGINT (2), 143 for
        // SIGTERM (15). Being nonzero, it also tells a calling script that the run was cut short.
        return 128 + stopSignal;
    }
    return 0;
}
