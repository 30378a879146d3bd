#include "WorkerPool.h"

#include <chrono>

namespace orbilon {

namespace {

// A short pause between looks at a shared flag; every few looks the thread
// gives its processor away, for a loaded machine.
void pause(unsigned& looks) {
    if (++looks % 64 == 0) {
        std::this_thread::yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

WorkerPool::WorkerPool(unsigned helpers) : errors(helpers + 1) {
    threads.reserve(helpers);
    for (unsigned k = 0; k < helpers; ++k) threads.emplace_back(&WorkerPool::serve, this, k + 1);
}

WorkerPool::~WorkerPool() {
    stopping.store(true);
    generation.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(mutex);
        wake.notify_all();
    }
    for (auto& t : threads) t.join();
}

void WorkerPool::runPart(std::size_t part) {
    try {
        job(jobContext, part);
    } catch (...) {
        errors[part] = std::current_exception();
    }
}

void WorkerPool::runParts(Job work, void* context) {
    job = work;
    jobContext = context;
    for (auto& e : errors) e = nullptr;
    remaining.store(threads.size(), std::memory_order_relaxed);
    // Sequentially consistent with the helpers' count of sleepers: either a
    // helper sees the new generation before it sleeps, or it is woken here.
    generation.fetch_add(1);
    if (sleepers.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex);
        wake.notify_all();
    }
    runPart(0);
    unsigned looks = 0;
    while (remaining.load(std::memory_order_acquire) != 0) pause(looks);
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

std::uint64_t WorkerPool::awaitJob(std::uint64_t seen) {
    const auto deadline = std::chrono::steady_clock::now() + spinTime;
    unsigned looks = 0;
    for (;;) {
        const std::uint64_t now = generation.load(std::memory_order_acquire);
        if (now != seen) return now;
        if (looks % 64 == 0 && std::chrono::steady_clock::now() > deadline) break;
        pause(looks);
    }
    std::unique_lock<std::mutex> lock(mutex);
    sleepers.fetch_add(1);
    wake.wait(lock, [&] { return generation.load() != seen; });
    sleepers.fetch_sub(1);
    return generation.load();
}

void WorkerPool::serve(std::size_t part) {
    std::uint64_t seen = 0;
    for (;;) {
        seen = awaitJob(seen);
        if (stopping.load()) return;
        runPart(part);
        remaining.fetch_sub(1, std::memory_order_release);
    }
}

}  // namespace orbilon
