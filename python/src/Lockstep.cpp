#include "Lockstep.h"

#include <algorithm>
#include <thread>

namespace orbilon {

// Each thread's counters on a cache line of their own.
struct alignas(64) Lockstep::Progress {
    std::atomic<std::uint64_t> aim{0};   // the step its work is on the way to
    std::atomic<std::uint64_t> made{0};  // the step its work has reached
};

Lockstep::Lockstep(std::size_t threads, std::uint64_t count)
    : threadCount(threads), stepCount(count), progress(new Progress[threads]) {}

Lockstep::~Lockstep() = default;

std::uint64_t Lockstep::slowest() const {
    std::uint64_t least = stepCount;
    for (std::size_t p = 0; p < threadCount; ++p)
        least = std::min(least, progress[p].made.load(std::memory_order_acquire));
    return least;
}

std::uint64_t Lockstep::awaitTarget() const {
    while (!targetReady.load(std::memory_order_acquire)) std::this_thread::yield();
    return target.load(std::memory_order_acquire);
}

// A thread announces its aim before it looks whether a stop has come, and
// stop() raises its flag before it reads the aims: in the single order of
// these sequentially consistent operations, either the stop sees the aim or
// the thread sees the stop (and then keeps to the stop's target).
Lockstep::Turn Lockstep::next(std::size_t part, std::uint64_t wanted) {
    if (failed.load(std::memory_order_relaxed)) return {done, 0};
    Progress& mine = progress[part];
    const std::uint64_t made = mine.made.load(std::memory_order_relaxed);
    wanted = std::max<std::uint64_t>(wanted, 1);
    if (!stopping.load(std::memory_order_seq_cst)) {
        if (made >= stepCount) return {done, 0};
        const std::uint64_t limit = std::min(stepCount, slowest() + slack.load(std::memory_order_relaxed));
        if (limit <= made) return {wait, 0};
        const std::uint64_t aim = std::min(made + wanted, limit);
        mine.aim.store(aim, std::memory_order_seq_cst);
        if (!stopping.load(std::memory_order_seq_cst)) return {step, aim - made};
    }
    const std::uint64_t last = awaitTarget();
    if (made >= last) {
        mine.aim.store(made, std::memory_order_relaxed);
        return {done, 0};
    }
    const std::uint64_t aim = std::min(made + wanted, last);
    mine.aim.store(aim, std::memory_order_relaxed);
    return {step, aim - made};
}

void Lockstep::finished(std::size_t part) {
    Progress& mine = progress[part];
    mine.made.store(mine.aim.load(std::memory_order_relaxed), std::memory_order_release);
}

void Lockstep::stop() {
    if (stopping.exchange(true, std::memory_order_seq_cst)) return;
    std::uint64_t furthest = 0;
    for (std::size_t p = 0; p < threadCount; ++p)
        furthest = std::max(furthest, progress[p].aim.load(std::memory_order_seq_cst));
    target.store(furthest, std::memory_order_release);
    targetReady.store(true, std::memory_order_release);
}

void Lockstep::fail() {
    failed.store(true, std::memory_order_relaxed);
    stop();
}

}  // namespace orbilon
