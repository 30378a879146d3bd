#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Episode.h"
#include "WorkerPool.h"

namespace orbilon {

// Many episodes stepped together on several threads, each one resetting
// itself in the step after the one it ended in (the vector environment's
// "next step" automatic reset). Each episode is stepped by one thread at a
// time and shares nothing with the others, so its results do not depend on
// the number of threads.
class VectorEpisodes {
public:
    // Where step() and reset() write, size() entries each (observations
    // size() rows of Episode::observationSize).
    struct Results {
        float* observations;
        double* rewards;
        bool* terminated;
        bool* truncated;
    };

    // threads 0: one per core.
    VectorEpisodes(std::size_t count, const Task& task, const SceneFile& scene,
                   std::uint64_t maxSteps, unsigned threads);

    std::size_t size() const { return episodes.size(); }
    unsigned threads() const { return threadCount; }
    void setThreads(unsigned threads);
    bool hasStarted() const { return started; }
    Episode& episode(std::size_t i) { return episodes[i]; }

    // Starts every episode afresh; where seeded[i], episode i's generator is
    // seeded with seeds[i] first, otherwise it goes on from where it was.
    // Writes the observations only.
    void reset(const std::uint64_t* seeds, const unsigned char* seeded, float* observations);
    // actions: size() rows of Episode::actionSize. An episode that ended in
    // the previous step ignores its row and resets instead, with reward 0
    // and both flags false.
    void step(const float* actions, const Results& out);

    // Wall time of the threaded part of the last step() or reset().
    double lastSeconds() const { return lastDuration; }

private:
    template <class Each>
    void forEach(Each each);

    std::vector<Episode> episodes;
    std::vector<unsigned char> resetNext;  // ended in the last step
    unsigned threadCount = 1;
    std::unique_ptr<WorkerPool> pool;  // null with one thread
    bool started = false;
    double lastDuration = 0.0;
};

}  // namespace orbilon
