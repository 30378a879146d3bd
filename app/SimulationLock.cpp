#include "app/SimulationLock.h"

#include <thread>

void SimulationLock::lock() {
    waiting.fetch_add(1, std::memory_order_relaxed);
    mutex.lock();
    waiting.fetch_sub(1, std::memory_order_relaxed);
}

void SimulationLock::unlock() { mutex.unlock(); }

void SimulationLock::lockAfterWaiters() {
    while (wanted()) {
        std::this_thread::yield();
    }
    mutex.lock();
}
