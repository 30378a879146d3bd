#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace orbilon {

// The lock that makes world, painter and pacing access exclusive between the
// user-interface thread and the simulation thread. Whoever waits for it is
// counted, so that the simulation thread, which steps in slices at maximum
// speed, can end its slice and let the waiter in at once instead of taking
// the lock straight back. Usable with std::lock_guard.
class SimulationLock {
public:
    void lock();
    void unlock();

    // True while another thread waits in lock().
    bool wanted() const { return waiting.load(std::memory_order_relaxed) > 0; }
    // For the simulation thread between slices: lets every waiter go first.
    // It sleeps meanwhile rather than spinning: on a busy machine a thread
    // that keeps yielding gives its share of the processor away.
    void lockAfterWaiters();

private:
    std::mutex mutex;
    std::atomic<int> waiting{0};
    // Wakes lockAfterWaiters when the last waiter has the lock.
    std::mutex handoffMutex;
    std::condition_variable waitersServed;
};

using SimulationLockGuard = std::lock_guard<SimulationLock>;

}  // namespace orbilon
