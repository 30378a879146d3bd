// Runs the scene without a window:
//   orbilon_headless [--controller FILE] STEPS SEED [SCENE_FILE]
// Prints the stepping rate and each agent's final pose.

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include <string>
#include <vector>

#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/LinearController.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>

using namespace orbilon;

namespace {

constexpr int usageStatus = 2;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--controller FILE] STEPS SEED [SCENE_FILE]\n"
                 "  STEPS       number of steps to run (0 or more)\n"
                 "  SEED        seed of the agents' random walks (1 or more; 0 seeds from the "
                 "clock)\n"
                 "  SCENE_FILE  the scene to run (docs/scene-format.md); without it, the "
                 "program's scene\n"
                 "  --controller FILE  every agent decides with the linear controller in FILE\n"
                 "              (docs/controller-format.md) instead of the random walk\n",
                 program);
    return usageStatus;
}

// Accepts only a plain decimal number that fits in `max`.
bool parseCount(const char* text, std::uint64_t max, std::uint64_t& value) {
    // Rejects null, the empty string, signs and leading spaces before any digit is read.
    if (text == nullptr || *text < '0' || *text > '9') return false;
    std::uint64_t result = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(*c - '0');
        // Tests before multiplying, so result * 10 + digit can neither wrap nor pass max. With max
        // 4294967295 and result 429496729, a next digit of 5 passes, since 4294967290 / 10 is
        // 429496729; a 6 gives 429496728 and is refused.
        if (result > (max - digit) / 10) return false;
        result = result * 10 + digit;
    }
    // Written only on success, so a refused text leaves the caller's value as it was.
    value = result;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Kept before the option shifts argv, after which argv[0] is the controller file's name.
    const char* program = argc > 0 ? argv[0] : "orbilon_headless";
    std::unique_ptr<LinearController> linear;
    if (argc > 1 && std::string(argv[1]) == "--controller") {
        if (argc < 3) return usage(program);
        try {
            linear = LinearController::load(argv[2]);
        } catch (const FileFormatError& e) {
            std::fprintf(stderr, "%s: --controller: %s\n", program, e.what());
            return usageStatus;
        }
        // Skips the option and its file so that STEPS is argv[1] again, with or without the
        // option. It is recognised only as the first argument.
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 && argc != 4) return usage(program);
    std::uint64_t steps = 0;
    std::uint64_t seed = 0;
    // The seed's limit is 32 bits, which makes the later cast to std::uint32_t lossless.
    if (!parseCount(argv[1], std::numeric_limits<std::uint64_t>::max(), steps) ||
        !parseCount(argv[2], std::numeric_limits<std::uint32_t>::max(), seed)) {
        return usage(program);
    }

    // Without a file, the program's scene exactly as the program builds it.
    std::unique_ptr<World> world;
    // Non-owning: the agents are used until the final poses are printed, so world must outlive
    // that loop.
    std::vector<Agent*> agents;
    // Makes a separate controller for each call, as each agent's is handed over by unique_ptr.
    // Random walks all start from the same seed. linear is captured by reference and stays the
    // prototype for the clones.
    const auto newController = [seed, &linear]() -> std::unique_ptr<Controller> {
        if (linear) return linear->clone();
        return std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount,
                                                      static_cast<std::uint32_t>(seed));
    };
    if (argc == 4) {
        try {
            const SceneFile scene = SceneFile::load(argv[3]);
            world = std::make_unique<World>();
            std::vector<std::unique_ptr<Controller>> controllers;
            // One controller for each agent in the file, made before build takes the whole list.
            for (std::size_t i = 0; i < scene.agents.size(); ++i) controllers.push_back(newController());
            agents = scene.build(*world, std::move(controllers));
        } catch (const FileFormatError& e) {
            std::fprintf(stderr, "%s: %s\n", program, e.what());
            return usageStatus;
        }
    } else {
        auto scene = std::make_unique<OrbilonWorld>(newController());
        // The address is taken while scene still has its derived type; moving the unique_ptr into
        // world leaves the object where it is.
        agents.push_back(&scene->agent());
        world = std::move(scene);
    }

    // Loading and building are done by now, so the rate covers stepping alone.
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < steps; ++i) world->step();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    const double seconds = elapsed.count();
    // With no measurable time the rate is reported as 0 instead of dividing by zero.
    const double rate = seconds > 0.0 ? static_cast<double>(steps) / seconds : 0.0;
    std::printf("steps: %" PRIu64 "\n", steps);
    std::printf("seconds: %.6f\n", seconds);
    // GuiBench scans the output for this exact wording, so changing the label would leave its rate
    // at 0.
    std::printf("steps per second: %.0f\n", rate);
    std::printf("bodies: %zu\n", world->bodies().size());
    // 17 significant digits read back as the same doubles.
    for (std::size_t i = 0; i < agents.size(); ++i) {
        // The first agent has no number and the second is "agent 2", so a scene with one agent
        // prints plain "agent pose".
        const std::string label = i == 0 ? "agent" : "agent " + std::to_string(i + 1);
        std::printf("%s pose: x %.17g y %.17g angle %.17g\n", label.c_str(), agents[i]->position.x,
                    agents[i]->position.y, agents[i]->angle);
    }
    return 0;
}
