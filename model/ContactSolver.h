#pragma once

// Internal to the library: not installed, not part of its interface.

#include <memory>

#include <orbilon/math/RowMatrix.h>

namespace orbilon {

class ContactList;

// Turns a step's contact pairs into non-negative normal forces (a linear
// complementarity problem, solved by incremental pivoting), then adds a
// penetration term per pair.
//
// A step: prepare() for the step's pair count, the bodies' terms through
// addTerm() and addRhs() (rows and columns are pair numbers), solve(), then
// writeBack() into the pairs.
//
// Choices where the method leaves off: a row whose step search finds no
// blocking row, or a step length that is not finite (a NaN or infinite term),
// ends the drive as failed and the Gauss-Seidel fallback decides the step; so
// does a decomposition that does not converge (reported once per process),
// rather than ending the program. The fallback gives a row without a
// diagonal term no force.
class ContactSolver {
public:
    // How hard an overlapping pair pushes its bodies apart, per unit overlap.
    static const double overlapStiffness;

    ContactSolver() = default;

    ContactSolver(const ContactSolver&) = delete;
    ContactSolver& operator=(const ContactSolver&) = delete;

    // Clears the problem for `rows` pairs; the arrays grow only past the
    // largest count seen.
    void prepare(int rows);
    // Room for `rows` pairs without growing again.
    void reserve(int rows) {
        if (rows > capacity) allocate(rows);
    }
    // A[row][column] += value: how a unit force on pair `column` changes the
    // normal velocity of pair `row`.
    void addTerm(int row, int column, double value) { matrix[row][column] += value; }
    // b[row] += value: the pair's normal velocity before contact forces.
    void addRhs(int row, double value) { rhs[row] += value; }
    void solve();
    // Adds each pair's penetration term and hands the forces to the pairs
    // and their points; `contacts` holds the pairs prepare() was given.
    void writeBack(ContactList& contacts);

    // Read access for the world's diagnostics and for tests.
    int pairCount() const { return rowCount; }
    int allocatedRows() const { return capacity; }
    double force(int i) const { return forces[i]; }
    double normalVelocity(int i) const { return accel[i]; }  // a = A f + b as last updated
    int rowState(int i) const { return state[i]; }
    // Whether the last solve() took its forces from the Gauss-Seidel fallback.
    bool usedFallback() const { return fellBack; }

    double term(int row, int column) const { return matrix[row][column]; }
    double rhsTerm(int row) const { return rhs[row]; }

    enum RowState { clampedRow = 0, freeRow = 1, droppedRow = 2 };

private:
    bool driveToZero(int d);
    bool computeForceDirection(int d);
    void computeAccelDirection(int d);
    void maxStep(int d, double& step, int& blocking) const;
    void takeStep(int d, double step, int blocking);
    void gaussSeidel();
    void allocate(int rows);

    RowMatrix matrix;               // A
    std::unique_ptr<double[]> rhs;  // b
    std::unique_ptr<double[]> solution;  // singular values, then the sub-system's solution
    std::unique_ptr<double[]> svdWork;
    RowMatrix rightVectors;
    int rowCount = 0;
    int capacity = 0;
    RowMatrix subMatrix;  // clamped block of A; overwritten by U
    std::unique_ptr<double[]> forces;
    std::unique_ptr<double[]> deltaAccel;  // also the sub-system's right-hand side
    std::unique_ptr<double[]> deltaForce;
    std::unique_ptr<double[]> accel;
    std::unique_ptr<int[]> state;
    std::unique_ptr<int[]> clampedRows;
    std::unique_ptr<int[]> stallCount;
    bool fellBack = false;
};

}  // namespace orbilon
