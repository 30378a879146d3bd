#include "SceneBatch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <orbilon/scenario/Agent.h>
#include "Interrupts.h"

namespace orbilon {

namespace {
using Clock = std::chrono::steady_clock;

// Every world of a batch makes the same number of steps in a round and the
// threads wait for each other at its end, where a Ctrl+C stops them all: a
// round long enough to make that wait cheap and short enough not to delay
// the stop.
constexpr auto roundTarget = std::chrono::milliseconds(20);
constexpr std::uint64_t maxRoundSteps = 1u << 20;

std::uint64_t nextRoundSteps(std::uint64_t steps, Clock::duration took) {
    if (took < roundTarget / 2) return std::min(steps * 2, maxRoundSteps);
    if (took > roundTarget * 2) return std::max<std::uint64_t>(steps / 2, 1);
    return steps;
}

// What the caller's thread tells the helpers at the start of each round.
struct Rounds {
    std::mutex lock;
    std::condition_variable started;
    std::condition_variable finished;
    std::uint64_t round = 0;  // rounds started so far
    std::uint64_t steps = 0;  // each world's steps in this round; 0 ends the helpers
    std::size_t running = 0;  // helpers still in this round

    void start(std::uint64_t roundSteps, std::size_t helpers) {
        {
            std::lock_guard<std::mutex> hold(lock);
            steps = roundSteps;
            running = helpers;
            ++round;
        }
        started.notify_all();
    }
    // The next round's steps, after round `seen`.
    std::uint64_t await(std::uint64_t& seen) {
        std::unique_lock<std::mutex> hold(lock);
        started.wait(hold, [&] { return round != seen; });
        seen = round;
        return steps;
    }
    void arrive() {
        std::lock_guard<std::mutex> hold(lock);
        if (--running == 0) finished.notify_one();
    }
    void awaitHelpers() {
        std::unique_lock<std::mutex> hold(lock);
        finished.wait(hold, [&] { return running == 0; });
    }
};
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
    const std::size_t parts = std::min<std::size_t>(threadCount, n);
    if (parts <= 1) {
        for (std::size_t i = 0; i < n; ++i) work(i);
        return;
    }
    std::vector<std::exception_ptr> errors(parts);
    auto block = [&](std::size_t part) {
        try {
            for (std::size_t i = part * n / parts; i < (part + 1) * n / parts; ++i) work(i);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(block, part);
    block(0);
    for (auto& t : helpers) t.join();
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

// Contiguous blocks of worlds as in forEach, stepped in rounds; the helpers
// live for the whole call.
void SceneBatch::step(std::uint64_t count) {
    const std::size_t n = worlds.size();
    const std::size_t parts = std::max<std::size_t>(std::min<std::size_t>(threadCount, n), 1);
    std::vector<std::exception_ptr> errors(parts);
    auto block = [&](std::size_t part, std::uint64_t steps) {
        try {
            for (std::size_t i = part * n / parts; i < (part + 1) * n / parts; ++i) {
                World& world = worlds[i]->world();
                for (std::uint64_t k = 0; k < steps; ++k) world.step();
            }
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    Rounds rounds;
    auto helper = [&](std::size_t part) {
        std::uint64_t seen = 0;
        for (std::uint64_t steps; (steps = rounds.await(seen)) != 0; rounds.arrive()) block(part, steps);
    };
    std::vector<std::thread> helpers;
    // The helpers end and are joined however this call ends.
    struct Ending {
        Rounds& rounds;
        std::vector<std::thread>& helpers;
        ~Ending() {
            rounds.start(0, 0);
            for (auto& t : helpers) t.join();
        }
    } ending{rounds, helpers};
    helpers.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(helper, part);

    Interrupts interrupts;
    std::uint64_t done = 0;
    std::uint64_t roundSteps = 1;
    auto failed = [&] { return std::any_of(errors.begin(), errors.end(), [](auto& e) { return bool(e); }); };
    while (done < count && !failed() && !interrupts.requested()) {
        const std::uint64_t steps = std::min(roundSteps, count - done);
        const Clock::time_point began = Clock::now();
        rounds.start(steps, parts - 1);
        block(0, steps);
        rounds.awaitHelpers();
        done += steps;
        roundSteps = nextRoundSteps(roundSteps, Clock::now() - began);
    }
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
