#pragma once

#include <vector>

#include "world/ContactPair.h"

// Turns a step's contact pairs into non-negative normal forces (a linear
// complementarity problem), then adds a penetration term per pair.
//
// Between prepare() and solve() the bodies add their terms to `matrix` and
// `rhs` (rows and columns indexed by pair number).
class ContactSolver {
public:
    explicit ContactSolver(ContactList& contacts);
    virtual ~ContactSolver();

    ContactSolver(const ContactSolver&) = delete;
    ContactSolver& operator=(const ContactSolver&) = delete;

    void prepare();
    void solve();
    void writeBack();

    // A[i][j]: how a unit force on pair j changes the normal velocity of pair i.
    std::vector<double*> matrix;
    // b: each pair's normal velocity before contact forces.
    double* rhs = nullptr;

    // The implementation adds its private arrays and bookkeeping below.
};
