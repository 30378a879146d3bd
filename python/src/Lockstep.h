#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orbilon {

// Threads that each take their own work up to `count` steps, none more than
// `slack` steps ahead of the slowest, so that a stop can end them all at the
// same step soon: the furthest any of them has set out to reach. Between
// stops they wait for nothing but the slack, so a thread held up for a moment
// costs the others nothing.
//
// Each thread, `part` 0 to threads - 1, loops:
//     for (Lockstep::Turn t; (t = lockstep.next(part, wanted)).kind != Lockstep::done;) {
//         if (t.kind == Lockstep::wait) { /* a short sleep */ continue; }
//         /* t.steps steps, all of them */
//         lockstep.finished(part);
//     }
// and any thread may call stop() (or fail(), which ends them all wherever
// they are).
class Lockstep {
public:
    enum Kind { step, wait, done };
    struct Turn {
        Kind kind;
        std::uint64_t steps;  // for a step: 1 to the steps wanted
    };

    Lockstep(std::size_t threads, std::uint64_t count);
    ~Lockstep();
    Lockstep(const Lockstep&) = delete;
    Lockstep& operator=(const Lockstep&) = delete;

    Turn next(std::size_t part, std::uint64_t wanted);
    void finished(std::size_t part);
    void stop();
    void fail();
    void setSlack(std::uint64_t steps) { slack.store(steps < 1 ? 1 : steps, std::memory_order_relaxed); }

private:
    struct Progress;

    std::uint64_t slowest() const;
    std::uint64_t awaitTarget() const;

    std::size_t threadCount;
    std::uint64_t stepCount;
    std::unique_ptr<Progress[]> progress;
    std::atomic<std::uint64_t> slack{1};
    std::atomic<bool> stopping{false};
    std::atomic<bool> targetReady{false};
    std::atomic<std::uint64_t> target{0};
    std::atomic<bool> failed{false};
};

}  // namespace orbilon
