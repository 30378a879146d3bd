// Runs the scene without a window: orbilon_headless STEPS SEED.
// Prints the stepping rate and the agent's final pose.

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

#include "scenario/Agent.h"
#include "scenario/OrbilonWorld.h"
#include "scenario/RandomWalkController.h"

namespace {

constexpr int usageStatus = 2;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s STEPS SEED\n"
                 "  STEPS  number of steps to run (0 or more)\n"
                 "  SEED   seed of the agent's random walk (1 or more; 0 seeds from the "
                 "clock)\n",
                 program);
    return usageStatus;
}

// Accepts only a plain decimal number that fits in `max`.
bool parseCount(const char* text, std::uint64_t max, std::uint64_t& value) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    std::uint64_t result = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(*c - '0');
        if (result > (max - digit) / 10) return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "orbilon_headless";
    if (argc != 3) return usage(program);
    std::uint64_t steps = 0;
    std::uint64_t seed = 0;
    if (!parseCount(argv[1], std::numeric_limits<std::uint64_t>::max(), steps) ||
        !parseCount(argv[2], std::numeric_limits<std::uint32_t>::max(), seed)) {
        return usage(program);
    }

    OrbilonWorld world(std::make_unique<RandomWalkController>(
        Agent::inputCount, Agent::outputCount, static_cast<std::uint32_t>(seed)));

    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < steps; ++i) world.step();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    const double seconds = elapsed.count();
    const double rate = seconds > 0.0 ? static_cast<double>(steps) / seconds : 0.0;
    Agent& agent = world.agent();
    std::printf("steps: %" PRIu64 "\n", steps);
    std::printf("seconds: %.6f\n", seconds);
    std::printf("steps per second: %.0f\n", rate);
    std::printf("agent pose: x %.17g y %.17g angle %.17g\n", agent.position.x, agent.position.y,
                agent.angle);
    return 0;
}
