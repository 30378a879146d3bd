#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "WorldHandle.h"

namespace orbilon {

// Many independent worlds stepped together on several threads. Each world is
// stepped by one thread at a time and shares nothing with the others, so its
// result does not depend on the number of threads.
class SceneBatch {
public:
    // `owned` are the batch's own worlds, `shared` worlds it steps for their
    // Python owners; together they are the batch in order (owned first).
    SceneBatch(std::vector<std::unique_ptr<WorldHandle>> owned, std::vector<WorldHandle*> shared,
               unsigned threads);

    std::size_t size() const { return worlds.size(); }
    unsigned threads() const { return threadCount; }
    void setThreads(unsigned threads);
    WorldHandle& world(std::size_t i) { return *worlds[i]; }

    // Every world `count` steps. Ctrl+C stops it with every world at the same
    // whole step (py::error_already_set, KeyboardInterrupt): the threads keep
    // within about 20 ms of each other.
    void step(std::uint64_t count);
    // actions: size() rows of 5: each world's first agent takes its row as
    // its commands now, then every world makes one step.
    void act(const float* actions);
    // size() rows of 35: each world's first agent's last inputs.
    void observations(float* out) const;

private:
    void forEach(const std::function<void(std::size_t)>& work);

    std::vector<std::unique_ptr<WorldHandle>> own;
    std::vector<WorldHandle*> worlds;
    unsigned threadCount;
};

}  // namespace orbilon
