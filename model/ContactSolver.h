#pragma once

#include <memory>

#include "model/ContactPair.h"
#include "math/RowMatrix.h"

// Turns a step's contact pairs into non-negative normal forces (a linear
// complementarity problem, solved by incremental pivoting), then adds a
// penetration term per pair.
//
// Between prepare() and solve() the bodies add their terms to `matrix` and
// `rhs` (rows and columns indexed by pair number).
class ContactSolver {
public:
    // How hard an overlapping pair pushes its bodies apart, per unit overlap.
    static const double overlapStiffness;

    explicit ContactSolver(ContactList& contacts);
    virtual ~ContactSolver();

    ContactSolver(const ContactSolver&) = delete;
    ContactSolver& operator=(const ContactSolver&) = delete;

    void prepare();
    void solve();
    void writeBack();

    // Read access for the world's diagnostics and for tests.
    int pairCount() const { return rowCount; }
    int allocatedRows() const { return capacity; }
    double force(int i) const { return forces[i]; }
    double normalVelocity(int i) const { return accel[i]; }  // a = A f + b as last updated
    int rowState(int i) const { return state[i]; }
    // Whether the last solve() took its forces from the Gauss-Seidel fallback.
    bool usedFallback() const { return fellBack; }

    enum RowState { clampedRow = 0, freeRow = 1, droppedRow = 2 };

    // A[i][j]: how a unit force on pair j changes the normal velocity of pair i.
    RowMatrix matrix;
    // b: each pair's normal velocity before contact forces.
    std::unique_ptr<double[]> rhs;

private:
    bool driveToZero(int d);
    bool computeForceDirection(int d);
    void computeAccelDirection(int d);
    void maxStep(int d, double& step, int& blocking) const;
    void takeStep(int d, double step, int blocking);
    void gaussSeidel();
    void allocate(int rows);

    std::unique_ptr<double[]> solution;  // singular values, then the sub-system's solution
    std::unique_ptr<double[]> svdWork;
    RowMatrix rightVectors;
    ContactList& contacts;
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
