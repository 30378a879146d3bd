/*
 * Treats a list of worlds as one batch in which a world's index is also its row number in the flat
 * action and observation arrays. Stepping goes through forEach, which splits the worlds over
 * temporary threads and joins them before it returns, while observations are copied on the calling
 * thread.
 */
#include "SceneBatch.h"

#include <algorithm>
#include <exception>
#include <thread>

#include <orbilon/scenario/Agent.h>

namespace orbilon {

SceneBatch::SceneBatch(std::vector<std::unique_ptr<WorldHandle>> owned,
                       std::vector<WorldHandle*> shared, unsigned threads)
    : own(std::move(owned)), threadCount(1) {
    for (auto& w : own) worlds.push_back(w.get());
    worlds.insert(worlds.end(), shared.begin(), shared.end());
    setThreads(threads);
}

void SceneBatch::setThreads(unsigned threads) {
    threadCount = threads > 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
}

// Contiguous blocks of worlds, one per thread; the caller's thread takes the
// first block.
void SceneBatch::forEach(const std::function<void(std::size_t)>& work) {
    const std::size_t n = worlds.size();
    // Capped at the number of worlds so that no block is empty; an empty batch gives 0 and takes
    // the plain loop, which does nothing.
    const std::size_t parts = std::min<std::size_t>(threadCount, n);
    if (parts <= 1) {
        for (std::size_t i = 0; i < n; ++i) work(i);
        return;
    }
    std::vector<std::exception_ptr> errors(parts);
    auto block = [&](std::size_t part) {
        try {
            // With n = 10 and parts = 4 the bounds are 0, 2, 5, 7 and 10, so block sizes differ by
            // at most one.
            for (std::size_t i = part * n / parts; i < (part + 1) * n / parts; ++i) work(i);
        } catch (...) {
            // An exception leaving a helper thread would end the process, so it is kept in the
            // block's own slot, which needs no lock. The rest of that block is skipped; other
            // blocks run on.
            errors[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(block, part);
    block(0);
    for (auto& t : helpers) t.join();
    // Rethrown only after the joins; when several blocks fail, the lowest-numbered one is
    // reported.
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

void SceneBatch::step(std::uint64_t count) {
    forEach([&](std::size_t i) {
        World& world = worlds[i]->world();
        for (std::uint64_t k = 0; k < count; ++k) world.step();
    });
}

void SceneBatch::act(const float* actions) {
    forEach([&](std::size_t i) {
        Agent& agent = worlds[i]->agent(0);
        const float* row = actions + i * Agent::outputCount;
        agent.act(row);
        worlds[i]->world().step();
    });
}

void SceneBatch::observations(float* out) const {
    for (std::size_t i = 0; i < worlds.size(); ++i) {
        const auto& inputs = worlds[i]->agent(0).inputs();
        std::copy(inputs.begin(), inputs.end(), out + i * Agent::inputCount);
    }
}

}  // namespace orbilon
