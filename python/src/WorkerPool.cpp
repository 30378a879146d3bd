#include "WorkerPool.h"

#include <algorithm>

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

WorkerPool::WorkerPool(unsigned helperCount) : errors(helperCount + 1), claims(helperCount + 1) {
    helpers.reserve(helperCount);
    for (unsigned k = 0; k < helperCount; ++k) helpers.emplace_back(&WorkerPool::serve, this, k + 1);
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping.store(true);
        wake.notify_all();
    }
    for (auto& t : helpers) t.join();
}

void WorkerPool::work(std::size_t slot) {
    const std::size_t parts = threads();
    try {
        for (std::size_t k = 0; k < parts; ++k) {
            const std::size_t block = (slot + k) % parts;
            if (claims[block].taken.exchange(true, std::memory_order_relaxed)) continue;
            const std::size_t end = (block + 1) * jobCount / parts;
            for (std::size_t i = block * jobCount / parts; i < end; ++i) job(jobContext, i);
        }
    } catch (...) {
        errors[slot] = std::current_exception();
        for (auto& c : claims) c.taken.store(true, std::memory_order_relaxed);  // the others stop
    }
}

void WorkerPool::runItems(std::size_t count, Job work_, void* context) {
    job = work_;
    jobContext = context;
    jobCount = count;
    for (auto& e : errors) e = nullptr;
    for (auto& c : claims) c.taken.store(false, std::memory_order_relaxed);
    // Sequentially consistent with the helpers' count of sleepers: either a
    // helper sees the job open before it sleeps, or it is woken here.
    open.store(++jobs);
    if (sleepers.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex);
        wake.notify_all();
    }
    work(0);
    // Closed first, then no helper inside: one that comes later sees it closed
    // and leaves the job's fields alone.
    open.store(0);
    unsigned looks = 0;
    while (active.load() != 0) pause(looks);
    for (auto& e : errors) {
        if (e) std::rethrow_exception(e);
    }
}

std::uint64_t WorkerPool::awaitJob(std::uint64_t seen) {
    auto fresh = [&](std::uint64_t number) { return number != 0 && number != seen; };
    const auto deadline = std::chrono::steady_clock::now() + spinTime;
    unsigned looks = 0;
    for (;;) {
        const std::uint64_t number = open.load(std::memory_order_acquire);
        if (fresh(number) || stopping.load(std::memory_order_relaxed)) return number;
        if (looks % 64 == 0 && std::chrono::steady_clock::now() > deadline) break;
        pause(looks);
    }
    std::unique_lock<std::mutex> lock(mutex);
    sleepers.fetch_add(1);
    wake.wait(lock, [&] { return fresh(open.load()) || stopping.load(); });
    sleepers.fetch_sub(1);
    return open.load();
}

void WorkerPool::serve(std::size_t slot) {
    std::uint64_t seen = 0;
    for (;;) {
        const std::uint64_t number = awaitJob(seen);
        if (stopping.load()) return;
        if (number == 0 || number == seen) continue;
        seen = number;
        active.fetch_add(1);
        if (open.load() == number) work(slot);
        active.fetch_sub(1, std::memory_order_release);
    }
}

}  // namespace orbilon
