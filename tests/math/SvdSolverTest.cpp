/*
 * Checks svdDecompose and svdSolve on small systems with known answers, on non-finite input, and
 * against Eigen's JacobiSVD on random matrices. SvdArrays owns the storage for one problem:
 * decompose replaces the matrix in u by the left factor and fills w and v, and solve then uses
 * these. The solution is returned in w, over the singular values, so a test must read the factors
 * before it calls solve, and solve once per decomposition.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <orbilon/math/RowMatrix.h>
#include <orbilon/math/SvdSolver.h>

namespace orbilon {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// Caller-owned arrays for a k x k problem.
struct SvdArrays {
    // The matrix must be square, as its row count alone sets the size. k is declared before the
    // arrays and so is initialised before they are sized from it.
    explicit SvdArrays(const MatrixXd& m)
        : k(static_cast<int>(m.rows())), u(k), v(k), w(k), work(k) {
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) u[i][j] = m(i, j);
        }
    }
    bool decompose() { return svdDecompose(u.rows(), k, w.data(), v.rows(), work.data()); }
    // The right-hand side is copied because svdSolve takes a mutable array. The returned VectorXd
    // is a copy too, so it stays valid after the arrays are gone.
    VectorXd solve(const VectorXd& r) {
        std::vector<double> rhs(r.data(), r.data() + k);
        svdSolve(u.rows(), k, w.data(), v.rows(), rhs.data(), work.data());
        return Eigen::Map<VectorXd>(w.data(), k);
    }
    MatrixXd uMatrix() const { return toEigen(u); }
    MatrixXd vMatrix() const { return toEigen(v); }
    MatrixXd toEigen(const RowMatrix& m) const {
        MatrixXd out(k, k);
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) out(i, j) = m[i][j];
        }
        return out;
    }

    int k;
    RowMatrix u;
    RowMatrix v;
    std::vector<double> w;
    std::vector<double> work;
};

VectorXd solveWith(const MatrixXd& m, const VectorXd& r) {
    SvdArrays arrays(m);
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can be used only in
    // functions returning void.
    EXPECT_TRUE(arrays.decompose());
    return arrays.solve(r);
}

// Values are listed row by row. There must be at least k * k of them, since the iterator is not
// checked against the end.
MatrixXd fromRows(int k, std::initializer_list<double> values) {
    MatrixXd m(k, k);
    auto it = values.begin();
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) m(i, j) = *it++;
    }
    return m;
}

VectorXd vec(std::initializer_list<double> values) {
    VectorXd v(static_cast<Eigen::Index>(values.size()));
    Eigen::Index i = 0;
    for (double x : values) v(i++) = x;
    return v;
}

struct SolveCase {
    std::string name;
    MatrixXd m;
    VectorXd r;
    VectorXd x;
};

// Singular values far below the largest are treated as zero. For {1, 1, 1, 1} they are 2 and 0:
// any x with x0 + x1 = 2 solves the system, and (1, 1) is the shortest. With diagonal (1, 1e-7)
// the second entry becomes 0 instead of 1e7, while 2e-6 is kept and gives 1 / 2e-6 = 5e5.
TEST(SvdSolverTest, SmallSystemsGiveTheMinimumNormSolutionOfTheTruncatedSystem) {
    const std::vector<SolveCase> cases = {
        {"identity returns the right-hand side", MatrixXd::Identity(3, 3), vec({1, -2, 3}),
         vec({1, -2, 3})},
        {"redundant rows share the load equally", fromRows(2, {1, 1, 1, 1}), vec({2, 2}),
         vec({1, 1})},
        {"singular value below the cut is dropped", fromRows(2, {1, 0, 0, 1.0e-7}), vec({1, 1}),
         vec({1, 0})},
        {"singular value just above the cut is kept", fromRows(2, {1, 0, 0, 2.0e-6}),
         vec({1, 1}), vec({1, 5.0e5})},
        {"zero matrix gives zero", MatrixXd::Zero(3, 3), vec({1, 2, 3}), vec({0, 0, 0})},
        {"negative one by one", fromRows(1, {-2}), vec({1}), vec({-0.5})},
        {"zero right-hand side", fromRows(2, {3, 1, 1, 2}), vec({0, 0}), vec({0, 0})},
    };
    for (const SolveCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VectorXd x = solveWith(c.m, c.r);
        for (Eigen::Index i = 0; i < x.size(); ++i) {
            // The tolerance is relative for large entries and absolute near zero: 5e-7 for the
            // expected 5e5, but 1e-12 for an expected 0.
            EXPECT_NEAR(x(i), c.x(i), 1.0e-12 * std::max(1.0, std::fabs(c.x(i)))) << "entry " << i;
        }
    }
}

TEST(SvdSolverTest, NonFiniteMatricesReportNonConvergence) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::string, MatrixXd>> cases = {
        {"NaN off the diagonal", fromRows(2, {1, nan, 0, 1})},
        {"NaN everywhere", fromRows(3, {nan, nan, nan, nan, nan, nan, nan, nan, nan})},
        {"infinity and its negative", fromRows(2, {inf, 1, -inf, 1})},
    };
    for (const auto& [name, m] : cases) {
        SCOPED_TRACE(name);
        SvdArrays arrays(m);
        // A NaN or an infinity has to end in a false return, not in an endless iteration or a
        // success with meaningless factors.
        EXPECT_FALSE(arrays.decompose());
    }
}

// Random k x k matrices of the given rank (full when rank == k).
MatrixXd randomMatrix(std::mt19937& rng, int k, int rank) {
    std::normal_distribution<double> normal(0.0, 1.0);
    auto draw = [&](int rows, int cols) {
        MatrixXd m(rows, cols);
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < cols; ++j) m(i, j) = normal(rng);
        }
        return m;
    };
    if (rank == k) return draw(k, k);
    // The product of a k x rank and a rank x k matrix has at most that rank, and random normal
    // factors reach it almost surely.
    return draw(k, rank) * draw(rank, k);
}

TEST(SvdSolverTest, AgreesWithEigenOnRandomSquareMatrices) {
    std::mt19937 rng(20261215);
    for (int k = 1; k <= 40; ++k) {
        for (int rank : {k, k / 2, 1, 0}) {
            // The zero matrix is tried for k up to 3. At k = 1, k / 2 is 0 as well, so it comes up
            // twice there.
            if (rank == 0 && k > 3) continue;
            SCOPED_TRACE("k = " + std::to_string(k) + ", rank = " + std::to_string(rank));
            const MatrixXd m = rank == 0 ? MatrixXd::Zero(k, k) : randomMatrix(rng, k, rank);
            // Rounding errors grow with the size of the matrix. The floor of 1 keeps the tolerance
            // above zero for the zero matrix.
            const double scale = std::max(1.0, m.norm());
            SvdArrays arrays(m);
            ASSERT_TRUE(arrays.decompose());

            Eigen::JacobiSVD<MatrixXd> eigen(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
            // Eigen lists its values in decreasing order, while w need not be sorted. A copy is
            // sorted because w[i] belongs to column i of u and v, and sorting w itself would spoil
            // the rebuilt product below.
            std::vector<double> ours(arrays.w);
            std::sort(ours.begin(), ours.end(), std::greater<double>());
            for (int i = 0; i < k; ++i) {
                EXPECT_GE(arrays.w[i], 0.0);
                EXPECT_NEAR(ours[i], eigen.singularValues()(i), 1.0e-12 * scale) << "value " << i;
            }

            const MatrixXd u = arrays.uMatrix();
            const MatrixXd v = arrays.vMatrix();
            const MatrixXd rebuilt =
                u * Eigen::Map<VectorXd>(arrays.w.data(), k).asDiagonal() * v.transpose();
            EXPECT_LT((rebuilt - m).norm(), 1.0e-12 * scale);
            // The columns of v must stay orthonormal even when some singular values are zero.
            EXPECT_LT((v.transpose() * v - MatrixXd::Identity(k, k)).norm(), 1.0e-12);

            VectorXd r(k);
            std::normal_distribution<double> normal(0.0, 1.0);
            for (int i = 0; i < k; ++i) r(i) = normal(rng);
            // Eigen takes this relative to its largest singular value. With its much smaller
            // default, it could keep directions that svdSolve drops, and the two solutions would
            // differ.
            eigen.setThreshold(1.0e-6);
            const VectorXd expected = eigen.solve(r);
            // Comes last because it overwrites w, which the checks above still need.
            const VectorXd x = arrays.solve(r);
            EXPECT_LT((x - expected).norm(), 1.0e-9 * std::max(1.0, expected.norm()));
        }
    }
}

}  // namespace

}  // namespace orbilon
