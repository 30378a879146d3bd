/*
 * Times ContactSolver::solve() on random contact problems of 2 to 64 rows. For each size, sixteen
 * problems are built and solved once before the timing starts, then solved in turn, so the figure
 * does not hang on a single matrix. The generator is seeded with the size, which makes the
 * problems repeatable with the same standard library.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <orbilon/model/ContactSolver.h>

using namespace orbilon;

namespace {

// A contact problem as the bodies build it: A = J M^-1 J^T, b = J u, with
// enough discs for the contacts to be independent.
struct PreparedProblem {
    ContactSolver solver;
};

std::unique_ptr<PreparedProblem> randomProblem(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> angleDist(0.0, 6.283185307179586);
    // At least two bodies even for the smallest n, or the search for a second body below would
    // never end. Three coordinates per body give more columns than rows: 9 for n = 2, 102 for n =
    // 64.
    const int bodies = n / 2 + 2;
    std::uniform_int_distribution<int> bodyDist(0, bodies - 1);
    std::vector<double> inverseMass(3 * bodies);
    std::vector<double> velocity(3 * bodies);
    for (int k = 0; k < bodies; ++k) {
        const double radius = 0.1 + 0.4 * std::fabs(unit(rng));
        // A uniform disc: mass grows with the area and the moment of inertia is half the mass
        // times the radius squared. Radius 0.1 gives a mass of about 0.628 and inverses of about
        // 1.59 and 318.
        const double mass = 20.0 * 3.141592653589793 * radius * radius;
        inverseMass[3 * k] = inverseMass[3 * k + 1] = 1.0 / mass;
        inverseMass[3 * k + 2] = 1.0 / (0.5 * mass * radius * radius);
        velocity[3 * k] = unit(rng);
        velocity[3 * k + 1] = unit(rng);
        velocity[3 * k + 2] = unit(rng);
    }
    std::vector<std::vector<double>> j(n, std::vector<double>(3 * bodies, 0.0));
    for (int row = 0; row < n; ++row) {
        const double angle = angleDist(rng);
        const double nx = std::cos(angle);
        const double ny = std::sin(angle);
        const int first = bodyDist(rng);
        int second = bodyDist(rng);
        while (second == first) second = bodyDist(rng);
        // The two bodies get opposite signs, so a row times the velocities is their relative speed
        // along the normal. The third entry is the lever arm crossed with the normal: arm (0.1, 0)
        // and normal (0, 1) give 0.1.
        for (const auto& [body, sign] : {std::pair<int, double>{first, 1.0}, {second, -1.0}}) {
            const double armAngle = angleDist(rng);
            const double ax = 0.1 * std::cos(armAngle);
            const double ay = 0.1 * std::sin(armAngle);
            j[row][3 * body] += sign * nx;
            j[row][3 * body + 1] += sign * ny;
            j[row][3 * body + 2] += sign * (ax * ny - ay * nx);
        }
    }
    auto problem = std::make_unique<PreparedProblem>();
    ContactSolver& solver = problem->solver;
    solver.prepare(n);
    // Each entry is summed over the body coordinates; the mass matrix is diagonal, so one inverse
    // per coordinate is enough. Contacts without a common body get a zero entry.
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            for (int k = 0; k < 3 * bodies; ++k) {
                solver.addTerm(r, c, j[r][k] * inverseMass[k] * j[c][k]);
            }
        }
        for (int k = 0; k < 3 * bodies; ++k) solver.addRhs(r, j[r][k] * velocity[k]);
    }
    return problem;
}

// solve() reads A and b only, so each prepared problem can be solved again and again.
void BM_ContactSolverSolve(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    constexpr int problemCount = 16;
    std::mt19937 rng(static_cast<unsigned>(n));
    std::vector<std::unique_ptr<PreparedProblem>> problems;
    for (int p = 0; p < problemCount; ++p) problems.push_back(randomProblem(rng, n));
    // Counted in a pass outside the timing; 4 fallbacks among the 16 problems are reported as a
    // share of 0.25.
    int fallbacks = 0;
    for (auto& problem : problems) {
        problem->solver.solve();
        if (problem->solver.usedFallback()) ++fallbacks;
    }
    std::size_t next = 0;
    for (auto _ : state) {
        ContactSolver& solver = problems[next]->solver;
        solver.solve();
        benchmark::DoNotOptimize(solver.force(0));
        next = (next + 1) % problems.size();
    }
    state.counters["fallbackShare"] = static_cast<double>(fallbacks) / problemCount;
}

}  // namespace

// Runs the sizes 2, 4, 8, 16, 32 and 64.
BENCHMARK(BM_ContactSolverSolve)->RangeMultiplier(2)->Range(2, 64)->Unit(benchmark::kMicrosecond);
