#include "SceneBatch.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include <orbilon/scenario/Agent.h>
#include "Interrupts.h"
#include "Lockstep.h"

namespace orbilon {

namespace {
using Clock = std::chrono::steady_clock;

// How far, in time, one thread may get ahead of the slowest: what a stop may
// have to wait for, beside the time Python takes to notice the signal.
constexpr auto slackTime = std::chrono::nanoseconds(std::chrono::milliseconds(20)).count();
// A thread's turn: each world of its block several steps in a row (its data
// stays in the caches), about this long.
constexpr auto turnTime = std::chrono::nanoseconds(std::chrono::milliseconds(1)).count();
constexpr std::uint64_t firstSlack = 16;
// A short wait for a thread that is ahead.
constexpr auto aheadPause = std::chrono::microseconds(200);

// The steps in a turn of about turnTime, from the last turn's `steps` that
// took `took` nanoseconds, at most twice as many.
std::uint64_t stepsPerTurn(std::uint64_t steps, std::int64_t took) {
    const auto perStep = std::max<std::int64_t>(took / static_cast<std::int64_t>(steps), 1);
    return std::clamp<std::uint64_t>(static_cast<std::uint64_t>(turnTime / perStep), 1, 2 * steps);
}

std::uint64_t slackFor(std::uint64_t steps, std::int64_t took) {
    const auto perStep = std::max<std::int64_t>(took / static_cast<std::int64_t>(steps), 1);
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(slackTime / perStep), 1);
}
}  // namespace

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

// Contiguous blocks of worlds as in forEach; each thread takes turns of a few
// steps of every world of its block, in loose lockstep with the others.
void SceneBatch::step(std::uint64_t count) {
    const std::size_t n = worlds.size();
    const std::size_t parts = std::max<std::size_t>(std::min<std::size_t>(threadCount, n), 1);
    std::vector<std::exception_ptr> errors(parts);
    Lockstep lockstep(parts, count);
    lockstep.setSlack(firstSlack);
    Interrupts interrupts;
    auto block = [&](std::size_t part) {
        try {
            std::uint64_t wanted = 1;
            for (Lockstep::Turn t; (t = lockstep.next(part, wanted)).kind != Lockstep::done;) {
                if (part == 0 && interrupts.requested()) lockstep.stop();
                if (t.kind == Lockstep::wait) {
                    std::this_thread::sleep_for(aheadPause);
                    continue;
                }
                const Clock::time_point began = Clock::now();
                for (std::size_t i = part * n / parts; i < (part + 1) * n / parts; ++i) {
                    World& world = worlds[i]->world();
                    for (std::uint64_t k = 0; k < t.steps; ++k) world.step();
                }
                lockstep.finished(part);
                const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - began).count();
                wanted = stepsPerTurn(t.steps, took);
                if (part == 0) lockstep.setSlack(slackFor(t.steps, took));
            }
        } catch (...) {
            errors[part] = std::current_exception();
            lockstep.fail();
        }
    };
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(parts - 1);
        for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(block, part);
    } catch (...) {
        lockstep.fail();
        for (auto& t : helpers) t.join();
        throw;
    }
    block(0);
    for (auto& t : helpers) t.join();
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
    interrupts.raiseIfRequested();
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
