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
// microseconds, split among them, pays no thread start. Between jobs the
// helpers spin for up to `spinTime` (a learner's next step usually comes
// sooner), then sleep until the next job.
class WorkerPool {
public:
    static constexpr std::chrono::microseconds spinTime{1000};

    explicit WorkerPool(unsigned helpers);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Parts of every job: the calling thread and the helpers.
    std::size_t parts() const { return threads.size() + 1; }

    // Calls work(part) for every part at once, part 0 on the calling thread;
    // returns when all are done, rethrowing the first part's exception.
    template <class Work>
    void run(Work& work) {
        runParts(&call<Work>, &work);
    }

private:
    using Job = void (*)(void*, std::size_t);

    template <class Work>
    static void call(void* work, std::size_t part) {
        (*static_cast<Work*>(work))(part);
    }

    void runParts(Job job, void* context);
    void serve(std::size_t part);
    // Waits until the generation differs from `seen`, and returns it.
    std::uint64_t awaitJob(std::uint64_t seen);
    void runPart(std::size_t part);

    Job job = nullptr;
    void* jobContext = nullptr;
    std::vector<std::exception_ptr> errors;
    std::atomic<std::uint64_t> generation{0};
    std::atomic<std::size_t> remaining{0};
    std::atomic<unsigned> sleepers{0};
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<std::thread> threads;
};

}  // namespace orbilon
