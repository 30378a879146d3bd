#include <orbilon/model/ContactSolver.h>

#include <atomic>
#include <cmath>
#include <cstdio>

#include <orbilon/math/SvdSolver.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/ModelConstants.h>

namespace orbilon {

const double ContactSolver::overlapStiffness = bodyDensity * contactTolerance * 1000.0;

namespace {

constexpr double noStep = 1.0e10;
constexpr double directionThreshold = 1.0e-8;
constexpr int iterationsPerRow = 10;
constexpr int fallbackSweeps = 10;

// The simulation goes on with the fallback's forces; one note per process is
// enough to tell that it happened.
void reportNonConvergence() {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    std::fputs(
        "orbilon: singular value decomposition did not converge; contact forces of this step "
        "come from the Gauss-Seidel fallback\n",
        stderr);
}

}  // namespace

void ContactSolver::allocate(int rows) {
    matrix = RowMatrix(rows);
    rhs = std::make_unique<double[]>(rows);
    solution = std::make_unique<double[]>(rows);
    svdWork = std::make_unique<double[]>(rows);
    rightVectors = RowMatrix(rows);
    subMatrix = RowMatrix(rows);
    forces = std::make_unique<double[]>(rows);
    deltaAccel = std::make_unique<double[]>(rows);
    deltaForce = std::make_unique<double[]>(rows);
    accel = std::make_unique<double[]>(rows);
    state = std::make_unique<int[]>(rows);
    clampedRows = std::make_unique<int[]>(rows);
    stallCount = std::make_unique<int[]>(rows);
    capacity = rows;
}

void ContactSolver::prepare(int rows) {
    rowCount = rows;
    if (rowCount > capacity) allocate(rowCount);
    matrix.clearAsSize(rowCount);
    for (int i = 0; i < rowCount; ++i) {
        rhs[i] = 0.0;
        forces[i] = 0.0;
    }
}

void ContactSolver::solve() {
    const int n = rowCount;
    fellBack = false;
    for (int i = 0; i < n; ++i) {
        forces[i] = 0.0;
        accel[i] = rhs[i];
        stallCount[i] = 0;
    }
    for (int d = 0; d < n; ++d) {
        if (!driveToZero(d)) {
            gaussSeidel();
            return;
        }
    }
}

// Raises the force of row d, keeping the clamped rows below it at zero normal
// velocity and every other row below it non-negative, until row d's own
// normal velocity reaches zero.
bool ContactSolver::driveToZero(int d) {
    if (accel[d] >= 0.0) {
        state[d] = freeRow;
        return true;
    }
    const int maxIterations = iterationsPerRow * rowCount;
    for (int iteration = 1; iteration <= maxIterations; ++iteration) {
        if (!computeForceDirection(d)) return false;
        computeAccelDirection(d);
        double step = 0.0;
        int blocking = -1;
        maxStep(d, step, blocking);
        // An unlimited step has no continuation.
        if (blocking < 0 || !std::isfinite(step)) return false;
        if (step == 0.0) {
            stallCount[blocking] += 1;
        } else {
            stallCount[blocking] = 0;
        }
        if (stallCount[blocking] > 1) {
            // Blocked twice in a row without moving: take the row out rather than cycle.
            state[blocking] = droppedRow;
            forces[blocking] = 0.0;
        } else {
            takeStep(d, step, blocking);
        }
        if (blocking == d) return true;
    }
    return false;
}

// Delta f: unit force on row d, and the forces on the clamped rows that keep
// their normal velocities unchanged. False when the decomposition fails.
bool ContactSolver::computeForceDirection(int d) {
    for (int i = 0; i < d; ++i) deltaForce[i] = 0.0;
    deltaForce[d] = 1.0;
    int k = 0;
    for (int i = 0; i < d; ++i) {
        if (state[i] == clampedRow) clampedRows[k++] = i;
    }
    if (k == 0) return true;
    for (int r = 0; r < k; ++r) {
        for (int c = 0; c < k; ++c) subMatrix[r][c] = matrix[clampedRows[r]][clampedRows[c]];
        deltaAccel[r] = -matrix[clampedRows[r]][d];
    }
    if (!svdDecompose(subMatrix.rows(), k, solution.get(), rightVectors.rows(), svdWork.get())) {
        reportNonConvergence();
        return false;
    }
    svdSolve(subMatrix.rows(), k, solution.get(), rightVectors.rows(), deltaAccel.get(),
             svdWork.get());
    for (int r = 0; r < k; ++r) deltaForce[clampedRows[r]] = solution[r];
    return true;
}

void ContactSolver::computeAccelDirection(int d) {
    for (int i = 0; i < rowCount; ++i) {
        double sum = 0.0;
        for (int j = 0; j <= d; ++j) sum += matrix[i][j] * deltaForce[j];
        deltaAccel[i] = sum;
    }
}

// The longest step along the direction that keeps every row feasible, and the
// row that limits it (-1 for none). Ties keep the earlier row, d first.
void ContactSolver::maxStep(int d, double& step, int& blocking) const {
    step = noStep;
    blocking = -1;
    if (deltaAccel[d] > 0.0) {
        step = -accel[d] / deltaAccel[d];
        blocking = d;
    }
    for (int i = 0; i < d; ++i) {
        double candidate = step;
        if (state[i] == clampedRow) {
            if (deltaForce[i] < -directionThreshold) candidate = -forces[i] / deltaForce[i];
        } else if (deltaAccel[i] < -directionThreshold) {
            candidate = -accel[i] / deltaAccel[i];
        }
        if (candidate < step) {
            step = candidate;
            blocking = i;
        }
    }
}

void ContactSolver::takeStep(int d, double step, int blocking) {
    for (int i = 0; i <= d; ++i) forces[i] += step * deltaForce[i];
    for (int i = 0; i < rowCount; ++i) accel[i] += step * deltaAccel[i];
    if (blocking == d) {
        state[d] = clampedRow;
    } else {
        state[blocking] = state[blocking] == clampedRow ? freeRow : clampedRow;
    }
}

// Projected Gauss-Seidel over all rows, from zero forces.
void ContactSolver::gaussSeidel() {
    const int n = rowCount;
    fellBack = true;
    for (int i = 0; i < n; ++i) {
        forces[i] = 0.0;
        accel[i] = rhs[i];
        stallCount[i] = 0;
    }
    for (int sweep = 0; sweep < fallbackSweeps; ++sweep) {
        for (int i = 0; i < n; ++i) {
            double r = rhs[i];
            for (int j = 0; j < n; ++j) {
                if (j != i) r += matrix[i][j] * forces[j];
            }
            // A row with no diagonal term cannot be pushed; a quotient would be infinite.
            if (r < 0.0 && matrix[i][i] != 0.0) {
                forces[i] = -r / matrix[i][i];
            } else {
                forces[i] = 0.0;
            }
        }
    }
}

void ContactSolver::writeBack(ContactList& contacts) {
    for (int i = 0; i < rowCount; ++i) {
        ContactPair& pair = contacts[static_cast<std::size_t>(i)];
        forces[i] += overlapStiffness * pair.overlap;
        pair.force = forces[i];
        pair.first.force = forces[i];
        if (pair.twoSided) pair.second.force = forces[i];
    }
}

}  // namespace orbilon
