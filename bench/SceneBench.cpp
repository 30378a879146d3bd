// The program's headline workload: stepping the full scene as fast as it
// goes. Reports steps per second and heap blocks allocated per step.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "HeapCount.h"
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

using namespace orbilon;

namespace {
constexpr std::uint32_t benchSeed = 1;
// Steps run before timing so the scene is past its tidy start.
constexpr int warmUpSteps = 2000;
}  // namespace

static void BM_SceneStep(benchmark::State& state) {
    OrbilonWorld world(std::make_unique<RandomWalkController>(Agent::inputCount,
                                                              Agent::outputCount, benchSeed));
    for (int i = 0; i < warmUpSteps; ++i) world.step();

    const std::uint64_t allocationsBefore = heapAllocations();
    for (auto _ : state) world.step();
    const std::uint64_t allocations = heapAllocations() - allocationsBefore;

    const auto steps = static_cast<double>(state.iterations());
    state.counters["steps_per_second"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["allocations_per_step"] = static_cast<double>(allocations) / steps;
}
BENCHMARK(BM_SceneStep)->MinTime(1.0);
