/*
 * Runs a reset or a step over all the episodes, spread over a worker pool or looped on the calling
 * thread. Each episode writes only its own rows of the caller's buffers, so the threads need no
 * lock. resetNext carries the end of an episode from one step to the next.
 */
#include "VectorEpisodes.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace orbilon {

VectorEpisodes::VectorEpisodes(std::size_t count, const Task& task, const SceneFile& scene,
                               std::uint64_t maxSteps, unsigned threads)
    : resetNext(count, 0) {
    episodes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) episodes.emplace_back(task, scene, maxSteps);
    setThreads(threads);
}

void VectorEpisodes::setThreads(unsigned threads) {
    threadCount = threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
    // The calling thread works too, so the pool gets one helper fewer than there are parts: 8
    // threads for 3 episodes make 2 helpers.
    const std::size_t parts = std::min<std::size_t>(threadCount, episodes.size());
    // The old helpers are joined before new ones start.
    pool.reset();
    if (parts > 1) pool = std::make_unique<WorkerPool>(static_cast<unsigned>(parts - 1));
}

template <class Each>
void VectorEpisodes::forEach(Each each) {
    const auto begin = std::chrono::steady_clock::now();
    if (pool) {
        pool->run(episodes.size(), each);
    } else {
        for (std::size_t i = 0; i < episodes.size(); ++i) each(i);
    }
    lastDuration = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void VectorEpisodes::reset(const std::uint64_t* seeds, const unsigned char* seeded,
                           float* observations) {
    forEach([&](std::size_t i) {
        Episode& e = episodes[i];
        if (seeded[i]) e.seed(seeds[i]);
        e.reset();
        std::copy(e.observation(), e.observation() + Episode::observationSize,
                  observations + i * Episode::observationSize);
        // An explicit reset also cancels the automatic one still due.
        resetNext[i] = 0;
    });
    started = true;
}

void VectorEpisodes::step(const float* actions, const Results& out) {
    forEach([&](std::size_t i) {
        Episode& e = episodes[i];
        if (resetNext[i]) {
            e.reset();
            out.rewards[i] = 0.0;
            out.truncated[i] = false;
            out.terminated[i] = false;
        } else {
            out.rewards[i] = e.step(actions + i * Episode::actionSize);
            out.truncated[i] = e.truncated();
            out.terminated[i] = e.terminated();
        }
        // After a reset both flags are false, so this clears the mark as well. The entries are
        // bytes, not the packed bits of vector<bool>, so threads can write neighbouring ones at
        // once.
        resetNext[i] = out.terminated[i] || out.truncated[i];
        std::copy(e.observation(), e.observation() + Episode::observationSize,
                  out.observations + i * Episode::observationSize);
    });
}

}  // namespace orbilon
