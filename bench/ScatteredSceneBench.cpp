// How the cost of a step grows with the number of bodies: the scattered scenes
// of scenes/, N free discs and the agent on its random walk. Reports steps per
// second and heap blocks allocated per step once the first step has sized the
// world's storage.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HeapCount.h"
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>

using namespace orbilon;

namespace {
constexpr std::uint32_t benchSeed = 1;

void BM_ScatteredScene(benchmark::State& state) {
    const std::string path = std::string(ORBILON_SOURCE_DIR "/scenes/scattered-") +
                             std::to_string(state.range(0)) + ".txt";
    const SceneFile scene = SceneFile::load(path);
    World world;
    std::vector<std::unique_ptr<Controller>> controllers;
    controllers.push_back(std::make_unique<RandomWalkController>(Agent::inputCount,
                                                                 Agent::outputCount, benchSeed));
    scene.build(world, std::move(controllers));
    world.step();

    const std::uint64_t allocationsBefore = heapAllocations();
    for (auto _ : state) world.step();
    const std::uint64_t allocations = heapAllocations() - allocationsBefore;

    const auto steps = static_cast<double>(state.iterations());
    state.counters["steps_per_second"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["allocations_per_step"] = static_cast<double>(allocations) / steps;
}
BENCHMARK(BM_ScatteredScene)
    ->Arg(50)->Arg(200)->Arg(1000)->Arg(2000)->Arg(5000)
    ->MinTime(1.0)->Unit(benchmark::kMicrosecond);
}  // namespace
