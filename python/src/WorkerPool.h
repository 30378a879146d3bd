#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace orbilon {

// Threads kept for the pool's life, so that work of a few tens of
// microseconds, split among them, pays no thread start. The items are split
// into one contiguous block per thread, the same in every job, so that the
// data of a thread's items stays in its processor's caches. A block is taken
// whole by the first thread that claims it: its owner, or, once a thread has
// done its own block, any block whose owner has not come yet (one that the
// machine's load keeps from starting then delays nothing). Between jobs the
// helpers spin for up to `spinTime` (a learner's next step usually comes
// sooner), then sleep until the next job.
class WorkerPool {
public:
    static constexpr std::chrono::microseconds spinTime{1000};

    explicit WorkerPool(unsigned helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The calling thread and the helpers.
    std::size_t threads() const { return helpers.size() + 1; }

    // Calls work(i) once for every i in [0, count), on whichever thread
    // claims it; returns when all are done, rethrowing an item's exception.
    template <class Work>
    void run(std::size_t count, Work& work) {
        runItems(count, &call<Work>, &work);
    }

private:
    using Job = void (*)(void*, std::size_t);

    template <class Work>
    static void call(void* work, std::size_t i) {
        (*static_cast<Work*>(work))(i);
    }

    void runItems(std::size_t count, Job job, void* context);
    void serve(std::size_t slot);
    // Waits for a job other than `seen` to open (or for the pool to stop) and
    // returns its number.
    std::uint64_t awaitJob(std::uint64_t seen);
    // Runs its own block, then the blocks nobody has claimed; a failure is
    // kept in the thread's slot.
    void work(std::size_t slot);

    // Whether a block is taken in the open job, on a cache line of its own.
    struct alignas(64) Claim {
        std::atomic<bool> taken{false};
    };

    // The open job: written by the caller before it opens, read by the
    // helpers only while they count as active.
    Job job = nullptr;
    void* jobContext = nullptr;
    std::size_t jobCount = 0;
    std::vector<std::exception_ptr> errors;  // one slot per thread
    std::vector<Claim> claims;               // one block per thread

    std::uint64_t jobs = 0;               // the caller's count of jobs
    std::atomic<std::uint64_t> open{0};   // the open job's number, 0 between jobs
    std::atomic<unsigned> active{0};      // helpers inside the open job
    std::atomic<unsigned> sleepers{0};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> helpers;
};

}  // namespace orbilon
