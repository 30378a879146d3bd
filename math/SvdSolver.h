#pragma once

// Internal to the library: not installed, not part of its interface.

namespace orbilon {

// Truncated singular value solver for the small square systems of the contact
// solver, whose matrices are singular whenever contacts are redundant.
//
// Matrices are k row arrays of at least k doubles; every array belongs to the
// caller and is at least k long.

// Computes M = U * diag(w) * V^T; U replaces M. The singular values end
// non-negative and unsorted. Returns false when a singular value has not
// converged after 30 QR iterations; M, w and V are then meaningless.
bool svdDecompose(double** m, int k, double* w, double** v, double* work);

// Cuts every singular value below 1.0e-6 times the largest, then writes the
// minimum-norm least-squares solution of M x = r over w.
void svdSolve(double** u, int k, double* w, double** v, const double* r, double* work);

}  // namespace orbilon
