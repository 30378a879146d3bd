#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <orbilon/app/SimulationLock.h>

namespace orbilon {

namespace {

// The simulation thread, between two slices, lets a waiting user-interface
// thread have the lock first; repeated, so that the waiter's wake-up falls
// at different moments of the hand-over.
TEST(SimulationLock, LockAfterWaitersLetsTheWaiterGoFirst) {
    for (int round = 0; round < 500; ++round) {
        SimulationLock lock;
        std::atomic<bool> served{false};
        lock.lock();
        std::thread waiter([&] {
            SimulationLockGuard guard(lock);
            served = true;
        });
        while (!lock.wanted()) std::this_thread::yield();
        lock.unlock();
        lock.lockAfterWaiters();
        const bool servedFirst = served;
        lock.unlock();
        waiter.join();
        ASSERT_TRUE(servedFirst) << "round " << round;
        EXPECT_FALSE(lock.wanted());
    }
}

}  // namespace

}  // namespace orbilon
