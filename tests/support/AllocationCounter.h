#pragma once

#include <cstdint>

namespace orbilon {

// Counts the heap blocks made and released through the global operator new
// and delete of the test program.
class AllocationCounter {
public:
    static std::uint64_t allocations();
    static std::uint64_t releases();
    static std::int64_t live() {
        return static_cast<std::int64_t>(allocations()) - static_cast<std::int64_t>(releases());
    }
};

}  // namespace orbilon
