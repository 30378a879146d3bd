#include <orbilon/app/SimulationLock.h>

namespace orbilon {

void SimulationLock::lock() {
    waiting.fetch_add(1, std::memory_order_relaxed);
    mutex.lock();
    if (waiting.fetch_sub(1, std::memory_order_relaxed) == 1) {
        // Taken and released here, so that a lockAfterWaiters that saw this
        // waiter is already asleep and cannot miss the news.
        { std::lock_guard<std::mutex> guard(handoffMutex); }
        waitersServed.notify_all();
    }
}

void SimulationLock::unlock() { mutex.unlock(); }

void SimulationLock::lockAfterWaiters() {
    {
        std::unique_lock<std::mutex> guard(handoffMutex);
        waitersServed.wait(guard, [this] { return !wanted(); });
    }
    mutex.lock();
}

}  // namespace orbilon
