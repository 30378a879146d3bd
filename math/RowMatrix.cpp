/*
 * Re-aims row pointers into one block, so clearing to another size allocates nothing.
 */
#include <orbilon/math/RowMatrix.h>

#include <algorithm>
#include <cstddef>

namespace orbilon {

RowMatrix::RowMatrix(int size)
    : block(std::make_unique<double[]>(static_cast<std::size_t>(size) * size)),
      rowPointers(std::make_unique<double*[]>(size)) {
    for (int i = 0; i < size; ++i) rowPointers[i] = block.get() + static_cast<std::size_t>(i) * size;
}

// Requires n within the constructed size; going from 4 to 2, row 1 moves from element 4 to element
// 2.
void RowMatrix::clearAsSize(int n) {
    double* const start = block.get();
    for (int i = 0; i < n; ++i) rowPointers[i] = start + static_cast<std::size_t>(i) * n;
    std::fill(start, start + static_cast<std::size_t>(n) * n, 0.0);
}

}  // namespace orbilon
