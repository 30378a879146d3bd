/*
 * Lays a square matrix out as one zeroed block, row after row, with a pointer to each row's start.
 */
#include <orbilon/math/RowMatrix.h>

#include <cstddef>

namespace orbilon {

RowMatrix::RowMatrix(int size)
    : block(std::make_unique<double[]>(static_cast<std::size_t>(size) * size)),
      rowPointers(std::make_unique<double*[]>(size)) {
    for (int i = 0; i < size; ++i) rowPointers[i] = block.get() + static_cast<std::size_t>(i) * size;
}

}  // namespace orbilon
