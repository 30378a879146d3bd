/*
 * Drives ContactSolver with small hand-worked systems, where A times the forces plus b gives each
 * row's normal velocity, and compares the results with known answers. The calls keep one order:
 * prepare sizes and clears the arrays, addTerm and addRhs fill them, solve finds the forces, and
 * force, rowState and usedFallback are read after that. When pivoting cannot finish, solve answers
 * through a fallback instead, so both paths are checked. writeBack then carries the forces into a
 * ContactList.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <orbilon/draw/Colour.h>
#include <orbilon/model/Body.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/ContactSolver.h>

namespace orbilon {

namespace {

// A solver for problems given directly as A and b.
struct Problem {
    explicit Problem(int) {}

    // prepare must come before the terms, because it also zeroes what the last problem left
    // behind. The row count is taken from b, so a needs at least that many rows and columns. One
    // Problem can be set again with another size.
    void set(const std::vector<std::vector<double>>& a, const std::vector<double>& b) {
        const int n = static_cast<int>(b.size());
        solver.prepare(n);
        for (int i = 0; i < n; ++i) {
            const auto row = static_cast<std::size_t>(i);
            for (int j = 0; j < n; ++j) solver.addTerm(i, j, a[row][static_cast<std::size_t>(j)]);
            solver.addRhs(i, b[row]);
        }
    }

    ContactSolver solver;
};

// One problem with its answer. Where pivoting succeeds, the expected forces are non-negative, no
// row's velocity is negative, and a row with a force has velocity zero. For A = {{1, 1}, {1, 2}}
// and b = {-1, -4}, forces {0, 2} give velocities 2 - 1 = 1 and 4 - 4 = 0, so row 0 is free and
// row 1 is clamped.
struct LcpCase {
    std::string name;
    std::vector<std::vector<double>> a;
    std::vector<double> b;
    std::vector<double> forces;
    std::vector<int> states;  // empty when the fallback decides
    // Checked separately because the fallback may leave a row approaching: with A = {{0}} and b =
    // {-1} no force can change the velocity of -1.
    bool fallback;
};

constexpr int C = ContactSolver::clampedRow;
constexpr int F = ContactSolver::freeRow;
constexpr int D = ContactSolver::droppedRow;

TEST(ContactSolverTest, SmallProblemsEndWithTheExpectedForcesAndRowStates) {
    const std::vector<LcpCase> cases = {
        {"approaching pair is clamped", {{2}}, {-1}, {0.5}, {C}, false},
        {"separating pair stays free", {{2}}, {1}, {0}, {F}, false},
        {"resting pair is free", {{2}}, {0}, {0}, {F}, false},
        {"row without terms gets no force", {{0}}, {0}, {0}, {F}, false},
        {"redundant rows: the first takes the load",
         {{1, 1}, {1, 1}},
         {-1, -1},
         {1, 0},
         {C, F},
         false},
        {"independent rows", {{2, 0}, {0, 4}}, {-1, -2}, {0.5, 0.5}, {C, C}, false},
        {"coupled rows solve the clamped system",
         {{2, 1}, {1, 2}},
         {-3, -3},
         {1, 1},
         {C, C},
         false},
        {"a later row frees an earlier one",
         {{1, 1}, {1, 2}},
         {-1, -4},
         {0, 2},
         {F, C},
         false},
        {"tie between the driven row and a free row keeps the driven row",
         {{1, -1}, {-1, 2}},
         {1, -2},
         {0, 1},
         {F, C},
         false},
        {"tie between two free rows clamps the lower one",
         {{1, 1, -1}, {1, 1, -1}, {-1, -1, 2}},
         {1, 1, -4},
         {2, 0, 3},
         {C, F, C},
         false},
        {"a row blocked twice by zero-length steps is dropped",
         {{9, 3, -2}, {3, 2, -4}, {-2, -4, 12}},
         {0, 0, -1},
         {0, 0.5, 0.25},
         {D, C, C},
         false},
        {"no blocking row: the fallback decides, and a zero diagonal gives no force",
         {{0}},
         {-1},
         {0},
         {},
         true},
        {"fallback keeps pushing rows with a diagonal",
         {{0, 0}, {0, 2}},
         {-1, -1},
         {0, 0.5},
         {},
         true},
    };
    for (const LcpCase& c : cases) {
        SCOPED_TRACE(c.name);
        Problem p(static_cast<int>(c.b.size()));
        p.set(c.a, c.b);
        p.solver.solve();
        EXPECT_EQ(p.solver.usedFallback(), c.fallback);
        for (std::size_t i = 0; i < c.b.size(); ++i) {
            const int row = static_cast<int>(i);
            EXPECT_NEAR(p.solver.force(row), c.forces[i], 1.0e-14) << "row " << i;
            if (!c.states.empty()) {
                EXPECT_EQ(p.solver.rowState(row), c.states[i]) << "row " << i;
            }
        }
    }
}

TEST(ContactSolverTest, ClampedRowsEndWithZeroNormalVelocity) {
    Problem p(1);
    p.set({{2}}, {-1});
    p.solver.solve();
    EXPECT_EQ(p.solver.normalVelocity(0), 0.0);
}

TEST(ContactSolverTest, ArraysGrowOnlyPastTheLargestPairCountAndAreClearedEachStep) {
    ContactSolver solver;
    EXPECT_EQ(solver.allocatedRows(), 0);

    solver.prepare(3);
    EXPECT_EQ(solver.allocatedRows(), 3);
    EXPECT_EQ(solver.pairCount(), 3);
    // Three of these entries fall inside the 2-row problem prepared next, so a leftover 7 would
    // show there. The one at (2, 2) falls outside it and is read again only after the solver has
    // grown to 5 rows.
    solver.addTerm(0, 1, 7.0);
    solver.addTerm(1, 0, 7.0);
    solver.addRhs(1, 7.0);
    solver.addTerm(2, 2, 7.0);

    solver.prepare(2);
    EXPECT_EQ(solver.allocatedRows(), 3);
    EXPECT_EQ(solver.pairCount(), 2);
    EXPECT_EQ(solver.term(0, 1), 0.0);
    EXPECT_EQ(solver.term(1, 0), 0.0);
    EXPECT_EQ(solver.rhsTerm(1), 0.0);

    solver.prepare(5);
    EXPECT_EQ(solver.allocatedRows(), 5);
    EXPECT_EQ(solver.pairCount(), 5);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) EXPECT_EQ(solver.term(i, j), 0.0);
    }
}

TEST(ContactSolverTest, OverlapStiffnessFollowsTheBodyModel) {
    EXPECT_EQ(ContactSolver::overlapStiffness, bodyDensity * contactTolerance * 1000.0);
    EXPECT_DOUBLE_EQ(ContactSolver::overlapStiffness, 40.0);
}

class PlainBody : public Body {
public:
    PlainBody() : Body("plain", 0, 0.0, blackColour, blackColour) {}
    bool collide(Body&, ContactList*) override { return false; }
    void draw(Painter&) override {}
};

// Row 0 is the first contact added and row 1 the second. Row 0 solves 2f - 1 = 0 for 0.5 and gains
// 40 * 0.01 = 0.4 for its overlap, giving 0.9. Row 1 separates, so its solved force is 0 and the
// overlap term alone gives 0.4.
TEST(ContactSolverTest, WriteBackAddsTheOverlapTermAndStoresForcesInPairsAndPoints) {
    PlainBody a;
    PlainBody b;
    PlainBody c;
    const Vector2 normal(0.0, 1.0);
    ContactList contacts;
    // Approaching and overlapping, then separating, one-sided and overlapping.
    contacts.add(ContactPoint(a, 1, Vector2(0.0, -0.1), normal, -1),
                 ContactPoint(b, -1, Vector2(0.0, 0.1), normal, -1), 0.01);
    contacts.addOneSided(ContactPoint(c, 1, Vector2(0.0, -0.1), normal, -1), 0.01);
    ContactSolver solver;
    solver.prepare(2);
    solver.addTerm(0, 0, 2.0);
    solver.addTerm(1, 1, 1.0);
    solver.addRhs(0, -1.0);
    solver.addRhs(1, 1.0);
    solver.solve();
    solver.writeBack(contacts);

    const double overlapTerm = ContactSolver::overlapStiffness * 0.01;
    EXPECT_DOUBLE_EQ(contacts[0].force, 0.5 + overlapTerm);
    EXPECT_NEAR(contacts[0].force, 0.9, 1.0e-12);
    EXPECT_EQ(contacts[0].first.force, contacts[0].force);
    EXPECT_EQ(contacts[0].second.force, contacts[0].force);
    EXPECT_DOUBLE_EQ(contacts[1].force, overlapTerm);
    EXPECT_NEAR(contacts[1].force, 0.4, 1.0e-12);
    EXPECT_EQ(contacts[1].first.force, contacts[1].force);
    EXPECT_FALSE(contacts[1].twoSided);
    EXPECT_EQ(contacts[1].second.force, 0.0);
}

// Row 0's coupling to row 1 is NaN; it stays unread until rows 0 and 1 are
// both clamped, and then it reaches the decomposition.
void solveWithNaNInClampedBlock(Problem& p) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Row 1 has b = 0 and needs no force at first. Row 2 must push with force 1, and its coupling
    // of -1 then makes row 1 approach, so row 1 has to be clamped beside row 0.
    p.set({{1, nan, 0}, {0, 1, -1}, {0, 0, 1}}, {-1, 0, -1});
    p.solver.solve();
}

TEST(ContactSolverTest, DecompositionFailureFallsBackForThatStep) {
    Problem p(3);
    solveWithNaNInClampedBlock(p);
    EXPECT_TRUE(p.solver.usedFallback());
    // Gauss-Seidel from zero: the NaN row compares as not approaching.
    EXPECT_EQ(p.solver.force(0), 0.0);
    EXPECT_EQ(p.solver.force(1), 1.0);
    EXPECT_EQ(p.solver.force(2), 1.0);

    // The next step with a sound problem goes back to pivoting.
    p.set({{2}}, {-1});
    p.solver.solve();
    EXPECT_FALSE(p.solver.usedFallback());
    EXPECT_EQ(p.solver.force(0), 0.5);
}

int countOccurrences(const std::string& text, const std::string& word) {
    int count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ContactSolverTest, DecompositionFailureIsReportedOnStandardErrorOncePerProcess) {
    // A fresh process, so that no earlier test has used up the one report.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process hands the count back as its exit code: 1 means a single report over three
    // failing solves, while 0 would mean none and 3 one for each step. _Exit ends the child at
    // once, without running exit handlers.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStderr();
            for (int step = 0; step < 3; ++step) {
                // Each step gets a new solver, so the limit of one report has to be kept outside
                // the solver object.
                Problem p(3);
                solveWithNaNInClampedBlock(p);
            }
            const std::string text = testing::internal::GetCapturedStderr();
            std::_Exit(countOccurrences(text, "did not converge"));
        },
        testing::ExitedWithCode(1), "");
}

}  // namespace

}  // namespace orbilon
