/*
 * Times Vector2::length() on a vector the optimiser must treat as unknown each pass.
 */
#include <benchmark/benchmark.h>

#include "world/Vector2.h"

static void BM_Vector2Length(benchmark::State& state) {
    Vector2 v(3.0, 4.0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(v.length());
    }
}
BENCHMARK(BM_Vector2Length);
