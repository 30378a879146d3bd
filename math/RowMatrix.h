#pragma once

// Internal to the library: not installed, not part of its interface.

#include <memory>

namespace orbilon {

// A square block of doubles reached as row arrays (m[i][j]), the form the
// singular value solver works on. Zero-filled when made.
class RowMatrix {
public:
    RowMatrix() = default;
    explicit RowMatrix(int size);

    // The first n rows made n long, one after the other, and zero-filled:
    // a matrix of n rows, cleared in one go.
    void clearAsSize(int n);

    double* operator[](int i) { return rowPointers[i]; }
    const double* operator[](int i) const { return rowPointers[i]; }
    double** rows() { return rowPointers.get(); }

private:
    std::unique_ptr<double[]> block;
    std::unique_ptr<double*[]> rowPointers;
};

}  // namespace orbilon
