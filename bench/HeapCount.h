#pragma once

#include <cstdint>

// Heap blocks allocated so far through the benchmark program's operator new.
std::uint64_t heapAllocations();
