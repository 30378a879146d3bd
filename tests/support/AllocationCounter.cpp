/*
 * Replaces the global operator new and delete of the whole program with versions that count blocks
 * and pass the work to malloc and free. Throwing and non-throwing forms share the same two
 * counters, which AllocationCounter reads.
 */
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Initialised at compile time, so the counters are ready for allocations made by constructors of
// other static objects. Relaxed order is enough because only the totals matter.
std::atomic<std::uint64_t> allocationCount{0};
std::atomic<std::uint64_t> releaseCount{0};

void* allocate(std::size_t size) {
    // malloc(0) may return null, but operator new has to return a valid pointer even for size 0.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void release(void* block) {
    // Deleting null is legal and releases nothing; counting it would make live() too low.
    if (block == nullptr) return;
    releaseCount.fetch_add(1, std::memory_order_relaxed);
    std::free(block);
}
}  // namespace

namespace orbilon {

std::uint64_t AllocationCounter::allocations() {
    return allocationCount.load(std::memory_order_relaxed);
}

std::uint64_t AllocationCounter::releases() { return releaseCount.load(std::memory_order_relaxed); }

}  // namespace orbilon

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
// The non-throwing forms too (std::stable_sort's buffer uses them), so that
// every block is freed by the allocator that made it.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) allocationCount.fetch_add(1, std::memory_order_relaxed);
    return block;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    // Forwards to the single-object form, which does the counting, so a block is counted once.
    return operator new(size, tag);
}
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
