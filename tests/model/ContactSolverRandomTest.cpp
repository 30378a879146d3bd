#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <orbilon/model/ContactSolver.h>

namespace orbilon {

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// A contact problem in the form the bodies produce: A = J M^-1 J^T and b = J u
// for random discs with velocities u and contacts with random normals and
// arms; a pair touches two discs, or a disc and an immovable wall.
struct RandomContacts {
    MatrixXd a;
    VectorXd b;
};

RandomContacts randomContacts(std::mt19937& rng, int bodyCount, int pairCount) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> radiusDist(0.1, 0.5);
    std::uniform_real_distribution<double> angleDist(0.0, 6.283185307179586);
    std::uniform_int_distribution<int> bodyDist(0, bodyCount - 1);
    std::bernoulli_distribution againstWall(0.3);

    VectorXd inverseMass(3 * bodyCount);
    VectorXd velocity(3 * bodyCount);
    std::vector<double> radius(bodyCount);
    for (int k = 0; k < bodyCount; ++k) {
        radius[k] = radiusDist(rng);
        const double mass = 20.0 * 3.141592653589793 * radius[k] * radius[k];
        const double inertia = 0.5 * mass * radius[k] * radius[k];
        inverseMass.segment(3 * k, 3) << 1.0 / mass, 1.0 / mass, 1.0 / inertia;
        velocity.segment(3 * k, 3) << unit(rng), unit(rng), 2.0 * unit(rng);
    }
    MatrixXd j = MatrixXd::Zero(pairCount, 3 * bodyCount);
    auto addPoint = [&](int row, int body, double sign, double nx, double ny) {
        const double armAngle = angleDist(rng);
        const double armLength = radius[body] * (0.5 + 0.5 * std::fabs(unit(rng)));
        const double ax = armLength * std::cos(armAngle);
        const double ay = armLength * std::sin(armAngle);
        j(row, 3 * body) += sign * nx;
        j(row, 3 * body + 1) += sign * ny;
        j(row, 3 * body + 2) += sign * (ax * ny - ay * nx);
    };
    for (int row = 0; row < pairCount; ++row) {
        const double normalAngle = angleDist(rng);
        const double nx = std::cos(normalAngle);
        const double ny = std::sin(normalAngle);
        const int first = bodyDist(rng);
        addPoint(row, first, 1.0, nx, ny);
        if (bodyCount > 1 && !againstWall(rng)) {
            int second = bodyDist(rng);
            while (second == first) second = bodyDist(rng);
            addPoint(row, second, -1.0, nx, ny);
        }
    }
    return {j * inverseMass.asDiagonal() * j.transpose(), j * velocity};
}

VectorXd solveWithSolver(const RandomContacts& problem, bool& fellBack) {
    const int n = static_cast<int>(problem.b.size());
    ContactSolver solver;
    solver.prepare(n);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) solver.addTerm(i, k, problem.a(i, k));
        solver.addRhs(i, problem.b(i));
    }
    solver.solve();
    fellBack = solver.usedFallback();
    VectorXd f(n);
    for (int i = 0; i < n; ++i) f(i) = solver.force(i);
    return f;
}

// Every solution of the complementarity problem, by trying each clamped set.
std::vector<VectorXd> enumerateSolutions(const RandomContacts& problem) {
    const int n = static_cast<int>(problem.b.size());
    std::vector<VectorXd> found;
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        std::vector<int> set;
        for (int i = 0; i < n; ++i) {
            if (mask & (1u << i)) set.push_back(i);
        }
        const int k = static_cast<int>(set.size());
        VectorXd f = VectorXd::Zero(n);
        if (k > 0) {
            MatrixXd m(k, k);
            VectorXd r(k);
            for (int p = 0; p < k; ++p) {
                for (int q = 0; q < k; ++q) m(p, q) = problem.a(set[p], set[q]);
                r(p) = -problem.b(set[p]);
            }
            Eigen::FullPivLU<MatrixXd> lu(m);
            if (!lu.isInvertible()) continue;
            const VectorXd x = lu.solve(r);
            for (int p = 0; p < k; ++p) f(set[p]) = x(p);
        }
        const VectorXd velocity = problem.a * f + problem.b;
        if (f.minCoeff() >= -1.0e-9 && velocity.minCoeff() >= -1.0e-9) found.push_back(f);
    }
    return found;
}

// Positive definite problems have exactly one solution, and pivoting reaches it.
bool positiveDefinite(const MatrixXd& a) {
    const VectorXd eigenvalues = Eigen::SelfAdjointEigenSolver<MatrixXd>(a).eigenvalues();
    return eigenvalues.minCoeff() > 1.0e-8 * eigenvalues.maxCoeff();
}

TEST(ContactSolverRandomTest, PivotingResultsSatisfyTheComplementarityConditions) {
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> bodyDist(1, 6);
    std::uniform_int_distribution<int> pairDist(1, 12);
    int solved = 0;
    int fellBack = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const RandomContacts problem = randomContacts(rng, bodyDist(rng), pairDist(rng));
        bool usedFallback = false;
        const VectorXd f = solveWithSolver(problem, usedFallback);
        ASSERT_TRUE(f.allFinite()) << "trial " << trial;
        if (usedFallback) {
            ++fellBack;
            EXPECT_FALSE(positiveDefinite(problem.a)) << "trial " << trial;
            continue;
        }
        ++solved;
        // The bounds hold for forces of order one; redundant contacts can make
        // forces of thousands, and rounding grows with them.
        const double scale = std::max(1.0, f.lpNorm<Eigen::Infinity>());
        const VectorXd velocity = problem.a * f + problem.b;
        for (Eigen::Index i = 0; i < f.size(); ++i) {
            EXPECT_GE(f(i), -1.0e-12 * scale) << "trial " << trial << ", row " << i;
            EXPECT_GE(velocity(i), -1.0e-9 * scale) << "trial " << trial << ", row " << i;
            EXPECT_LE(std::fabs(f(i) * velocity(i)), 1.0e-9 * scale * scale)
                << "trial " << trial << ", row " << i;
        }
    }
    // Degenerate problems may fall back, but they are a small minority.
    EXPECT_GT(solved, 9 * fellBack) << solved << " solved, " << fellBack << " fell back";
}

TEST(ContactSolverRandomTest, UniqueSolutionsMatchAnEnumerationOfClampedSets) {
    std::mt19937 rng(1994);
    std::uniform_int_distribution<int> pairDist(1, 8);
    int compared = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const int n = pairDist(rng);
        // Enough bodies for the contacts to be independent, usually.
        const RandomContacts problem = randomContacts(rng, (n + 2) / 3 + 1, n);
        if (!positiveDefinite(problem.a)) continue;
        const std::vector<VectorXd> solutions = enumerateSolutions(problem);
        ASSERT_EQ(solutions.size(), 1u) << "trial " << trial;
        bool usedFallback = false;
        const VectorXd f = solveWithSolver(problem, usedFallback);
        EXPECT_FALSE(usedFallback) << "trial " << trial;
        ++compared;
        EXPECT_LT((f - solutions.front()).norm(), 1.0e-9 * (1.0 + f.norm()))
            << "trial " << trial << "\nsolver:      " << f.transpose()
            << "\nenumeration: " << solutions.front().transpose();
    }
    EXPECT_GT(compared, 400);
}

// Four contacts on a body of unit mass and inertia, which has three freedoms:
// the set is redundant. Along the way a row joins the clamped set at zero
// force, and the next force direction gives it a residue of rounding, about
// -1e-15. Taken for a real decrease, that residue blocks every step at length
// zero, the row is dropped and the drive gives up to the inexact fallback.
TEST(ContactSolverRandomTest, AClampedRowAtZeroForceIgnoresARoundingResidueInItsDirection) {
    struct Case {
        double j[4][3];  // each contact's normal and lever on the body's three freedoms
        double b[4];
    };
    const Case cases[] = {
        {{{0.5, 0, 0}, {0, -0.5, 1}, {1, 0.5, 0.5}, {-1, -1, -1}}, {-0.5, 0, -1, -1}},
        {{{-1, 1, 0.5}, {0, 0, 1}, {0.5, 0.5, -1}, {1, -0.5, -0.5}}, {-0.5, -1, 0.5, -1}},
    };
    for (const Case& c : cases) {
        MatrixXd j(4, 3);
        RandomContacts problem{MatrixXd(4, 4), VectorXd(4)};
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 3; ++k) j(row, k) = c.j[row][k];
            problem.b(row) = c.b[row];
        }
        problem.a = j * j.transpose();
        SCOPED_TRACE(testing::Message() << "A =\n" << problem.a << "\nb = " << problem.b.transpose());

        bool usedFallback = false;
        const VectorXd f = solveWithSolver(problem, usedFallback);
        EXPECT_FALSE(usedFallback);
        const VectorXd velocity = problem.a * f + problem.b;
        for (Eigen::Index i = 0; i < f.size(); ++i) {
            EXPECT_GE(f(i), -1.0e-12) << "row " << i;
            EXPECT_GE(velocity(i), -1.0e-9) << "row " << i;
            EXPECT_LE(std::fabs(f(i) * velocity(i)), 1.0e-9) << "row " << i;
        }
        const std::vector<VectorXd> solutions = enumerateSolutions(problem);
        ASSERT_FALSE(solutions.empty());
        double nearest = std::numeric_limits<double>::infinity();
        for (const VectorXd& solution : solutions) nearest = std::min(nearest, (f - solution).norm());
        EXPECT_LT(nearest, 1.0e-9 * (1.0 + f.norm())) << "solver: " << f.transpose();
    }
}

}  // namespace

}  // namespace orbilon
