// The program's headline workload: stepping the full scene as fast as it
// goes. Reports steps per second and heap blocks allocated per step.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "scenario/Agent.h"
#include "scenario/OrbilonWorld.h"
#include "scenario/RandomWalkController.h"

namespace {
std::atomic<std::uint64_t> heapAllocations{0};

void* countedAllocation(std::size_t size) {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

constexpr std::uint32_t benchSeed = 1;
// Steps run before timing so the scene is past its tidy start.
constexpr int warmUpSteps = 2000;
}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

static void BM_SceneStep(benchmark::State& state) {
    OrbilonWorld world(std::make_unique<RandomWalkController>(Agent::inputCount,
                                                              Agent::outputCount, benchSeed));
    for (int i = 0; i < warmUpSteps; ++i) world.step();

    const std::uint64_t allocationsBefore = heapAllocations.load(std::memory_order_relaxed);
    for (auto _ : state) world.step();
    const std::uint64_t allocations =
        heapAllocations.load(std::memory_order_relaxed) - allocationsBefore;

    const auto steps = static_cast<double>(state.iterations());
    state.counters["steps_per_second"] =
        benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["allocations_per_step"] = static_cast<double>(allocations) / steps;
}
BENCHMARK(BM_SceneStep)->MinTime(1.0);
