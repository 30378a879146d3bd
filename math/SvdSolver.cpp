/*
 * Factors a small square matrix with Householder reflections and shifted QR sweeps, then solves a
 * system with the factors. svdDecompose first reduces the matrix to two diagonals, w and e (the
 * caller's work array), leaving the reflection vectors in the matrix itself; accumulateRight must
 * read them before accumulateLeft overwrites them with U. diagonalise then drives e to nothing,
 * rotating the columns of U and V along with w so that their product stays the same. svdSolve
 * overwrites w with the solution, so one factorisation serves one solve.
 */
#include <orbilon/math/SvdSolver.h>

#include <cmath>

namespace orbilon {

namespace {

constexpr int maxIterations = 30;
constexpr double truncation = 1.0e-6;

// sqrt(a^2 + b^2) without destructive overflow or underflow.
double hypotenuse(double a, double b) {
    const double absA = std::fabs(a);
    const double absB = std::fabs(b);
    // Dividing by the larger magnitude keeps the squared ratio at most 1: for 3 and 4 this gives 4
    // * sqrt(1 + 0.75^2) = 5.
    if (absA > absB) {
        const double ratio = absB / absA;
        return absA * std::sqrt(1.0 + ratio * ratio);
    }
    // With absA not larger, a zero absB would make the ratio 0 / 0.
    if (absB == 0.0) return 0.0;
    const double ratio = absA / absB;
    return absB * std::sqrt(1.0 + ratio * ratio);
}

double withSignOf(double magnitude, double sign) {
    return sign >= 0.0 ? std::fabs(magnitude) : -std::fabs(magnitude);
}

double larger(double a, double b) { return a > b ? a : b; }

// An entry is negligible when it does not change the bidiagonal norm.
bool negligible(double entry, double norm) { return std::fabs(entry) + norm == norm; }

// Householder reduction to bidiagonal form: the diagonal goes to w, the
// superdiagonal to e. Returns the norm of the bidiagonal matrix.
double reduceToBidiagonal(double** a, int n, double* w, double* e) {
    double g = 0.0;
    double scale = 0.0;
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        const int l = i + 1;
        // scale and g still come from the previous row's reflection, so e[i] is the entry above
        // w[i], and e[0] is 0.
        e[i] = scale * g;
        g = 0.0;
        double s = 0.0;
        scale = 0.0;
        // Scaling by the sum of magnitudes keeps the squares in range; an all-zero column needs no
        // reflection and leaves w[i] at 0.
        for (int k = i; k < n; ++k) scale += std::fabs(a[k][i]);
        if (scale != 0.0) {
            for (int k = i; k < n; ++k) {
                a[k][i] /= scale;
                s += a[k][i] * a[k][i];
            }
            double f = a[i][i];
            // g takes the sign opposite to f, so f - g cannot cancel. A column (3, 4) has scale 7
            // and g = -5/7, hence w[i] = -5; diagonalise makes the signs positive at the end.
            g = -withSignOf(std::sqrt(s), f);
            const double h = f * g - s;
            a[i][i] = f - g;
            for (int j = l; j < n; ++j) {
                s = 0.0;
                for (int k = i; k < n; ++k) s += a[k][i] * a[k][j];
                f = s / h;
                for (int k = i; k < n; ++k) a[k][j] += f * a[k][i];
            }
            for (int k = i; k < n; ++k) a[k][i] *= scale;
        }
        w[i] = scale * g;
        g = 0.0;
        s = 0.0;
        scale = 0.0;
        if (i != n - 1) {
            for (int k = l; k < n; ++k) scale += std::fabs(a[i][k]);
            if (scale != 0.0) {
                for (int k = l; k < n; ++k) {
                    a[i][k] /= scale;
                    s += a[i][k] * a[i][k];
                }
                const double f = a[i][l];
                g = -withSignOf(std::sqrt(s), f);
                const double h = f * g - s;
                a[i][l] = f - g;
                // Borrows e as scratch for the scaled row vector; each of these entries gets its
                // real value when its own pass begins.
                for (int k = l; k < n; ++k) e[k] = a[i][k] / h;
                for (int j = l; j < n; ++j) {
                    s = 0.0;
                    for (int k = l; k < n; ++k) s += a[j][k] * a[i][k];
                    for (int k = l; k < n; ++k) a[j][k] += s * e[k];
                }
                for (int k = l; k < n; ++k) a[i][k] *= scale;
            }
        }
        // The largest column sum of the bidiagonal matrix, the yardstick for every later
        // negligible test.
        norm = larger(norm, std::fabs(w[i]) + std::fabs(e[i]));
    }
    return norm;
}

// Builds V from the right-hand transformations left in the rows of a.
void accumulateRight(double** a, int n, const double* e, double** v) {
    double g = 0.0;
    int l = n;
    for (int i = n - 1; i >= 0; --i) {
        if (i < n - 1) {
            // Here g is e[l], the superdiagonal entry of row i; zero means that the row had no
            // reflection to apply.
            if (g != 0.0) {
                // Double division avoids a possible underflow.
                for (int j = l; j < n; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
                for (int j = l; j < n; ++j) {
                    double s = 0.0;
                    for (int k = l; k < n; ++k) s += a[i][k] * v[k][j];
                    for (int k = l; k < n; ++k) v[k][j] += s * v[k][i];
                }
            }
            // Column i held the reflection vector for the update above; it and row i now become
            // those of the identity, ready for the next reflection.
            for (int j = l; j < n; ++j) {
                v[i][j] = 0.0;
                v[j][i] = 0.0;
            }
        }
        v[i][i] = 1.0;
        g = e[i];
        l = i;
    }
}

// Turns the columns of a into U from the left-hand transformations.
void accumulateLeft(double** a, int n, const double* w) {
    for (int i = n - 1; i >= 0; --i) {
        const int l = i + 1;
        double g = w[i];
        // Destroys the row vectors that accumulateRight needed.
        for (int j = l; j < n; ++j) a[i][j] = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j < n; ++j) {
                double s = 0.0;
                for (int k = l; k < n; ++k) s += a[k][i] * a[k][j];
                const double f = (s / a[i][i]) * g;
                for (int k = i; k < n; ++k) a[k][j] += f * a[k][i];
            }
            for (int j = i; j < n; ++j) a[j][i] *= g;
        } else {
            for (int j = i; j < n; ++j) a[j][i] = 0.0;
        }
        // Adds the identity's share. The column (3, 4) was left as (8, 4) with w = -5, so it
        // becomes (-1.6, -0.8) and then (-0.6, -0.8), which times -5 gives (3, 4) again.
        ++a[i][i];
    }
}

// A negligible e[l] splits the matrix at l; a negligible w[l-1] instead lets
// e[l] be chased away by cancellation. e[0] is zero by construction; testing
// l == 0 first keeps a NaN norm from reaching w[-1].
int findSplit(const double* w, const double* e, int k, double norm, bool& cancel) {
    cancel = true;
    int l = k;
    for (; l >= 0; --l) {
        if (l == 0 || negligible(e[l], norm)) {
            cancel = false;
            break;
        }
        if (negligible(w[l - 1], norm)) break;
    }
    return l;
}

// w[l-1] is negligible: rotates e[l..k] away into the rows of U.
void cancelSuperdiagonal(double** a, int n, double* w, double* e, int l, int k, double norm) {
    const int nm = l - 1;
    // Starting from c = 0 and s = 1 moves the whole of e[l] into f and leaves zero in its place.
    double c = 0.0;
    double s = 1.0;
    for (int i = l; i <= k; ++i) {
        const double f = s * e[i];
        e[i] = c * e[i];
        // Once the carried entry is negligible, the remaining rows need no rotation.
        if (negligible(f, norm)) break;
        const double g = w[i];
        double h = hypotenuse(f, g);
        w[i] = h;
        h = 1.0 / h;
        c = g * h;
        s = -f * h;
        for (int j = 0; j < n; ++j) {
            const double y = a[j][nm];
            const double z = a[j][i];
            a[j][nm] = y * c + z * s;
            a[j][i] = z * c - y * s;
        }
    }
}

// One implicit QR sweep over rows l..k, shifted by the eigenvalue of the
// trailing 2 x 2 minor closer to its last entry.
void qrSweep(double** a, int n, double* w, double* e, double** v, int l, int k) {
    double x = w[l];
    const int nm = k - 1;
    double y = w[nm];
    double g = e[nm];
    double h = e[k];
    double z = w[k];
    // Without a preceding cancellation, findSplit has found e[l+1..k] and w[l..k-1] not
    // negligible, so neither h, y nor x is zero as a divisor. Differences of squares are factored
    // to lose less precision.
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = hypotenuse(f, 1.0);
    f = ((x - z) * (x + z) + h * ((y / (f + withSignOf(g, f))) - h)) / x;
    // With both at 1, the first pass takes e[l+1] unchanged as both g and h.
    double c = 1.0;
    double s = 1.0;
    for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = e[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = hypotenuse(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        // The rotation from the right goes into V; the one from the left, further down, goes into
        // U.
        for (int jj = 0; jj < n; ++jj) {
            x = v[jj][j];
            z = v[jj][i];
            v[jj][j] = x * c + z * s;
            v[jj][i] = z * c - x * s;
        }
        z = hypotenuse(f, h);
        w[j] = z;
        // When f and h are both zero any rotation will do, so c and s stay as they are and the
        // division is skipped.
        if (z != 0.0) {
            z = 1.0 / z;
            c = f * z;
            s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 0; jj < n; ++jj) {
            y = a[jj][j];
            z = a[jj][i];
            a[jj][j] = y * c + z * s;
            a[jj][i] = z * c - y * s;
        }
    }
    // The first pass stored a hypotenuse in e[l], which lies outside the block and must be zero
    // again.
    e[l] = 0.0;
    e[k] = f;
    w[k] = x;
}

// Diagonalises the bidiagonal form, last singular value first.
bool diagonalise(double** a, int n, double* w, double* e, double** v, double norm) {
    for (int k = n - 1; k >= 0; --k) {
        for (int iteration = 1; iteration <= maxIterations; ++iteration) {
            bool cancel = false;
            const int l = findSplit(w, e, k, norm, cancel);
            if (cancel) cancelSuperdiagonal(a, n, w, e, l, k, norm);
            // Read only after the cancellation, which can change w[k].
            const double z = w[k];
            if (l == k) {
                // Flipping the column of V together with the value leaves the product unchanged.
                if (z < 0.0) {
                    w[k] = -z;
                    for (int j = 0; j < n; ++j) v[j][k] = -v[j][k];
                }
                break;
            }
            // The last pass only tests for convergence, so a value gets at most 29 sweeps.
            if (iteration == maxIterations) return false;
            qrSweep(a, n, w, e, v, l, k);
        }
    }
    return true;
}

}  // namespace

bool svdDecompose(double** m, int k, double* w, double** v, double* work) {
    const double norm = reduceToBidiagonal(m, k, w, work);
    accumulateRight(m, k, work, v);
    accumulateLeft(m, k, w);
    return diagonalise(m, k, w, work, v, norm);
}

void svdSolve(double** u, int k, double* w, double** v, const double* r, double* work) {
    double wmax = -1.0e10;
    for (int j = 0; j < k; ++j) {
        if (w[j] > wmax) wmax = w[j];
    }
    // The cut is relative: with a largest value of 2, anything below 2.0e-6 becomes exactly zero,
    // the mark the next loop tests. If all values are zero, none is divided by.
    const double threshold = truncation * wmax;
    for (int j = 0; j < k; ++j) {
        if (w[j] < threshold) w[j] = 0.0;
    }
    for (int j = 0; j < k; ++j) {
        double s = 0.0;
        // Leaving a cut direction at 0 instead of dividing by a tiny value keeps the solution
        // short.
        if (w[j] != 0.0) {
            for (int i = 0; i < k; ++i) s += u[i][j] * r[i];
            s /= w[j];
        }
        work[j] = s;
    }
    // work now holds all that was needed from w, so the solution can replace it.
    for (int j = 0; j < k; ++j) {
        double s = 0.0;
        for (int jj = 0; jj < k; ++jj) s += v[j][jj] * work[jj];
        w[j] = s;
    }
}

}  // namespace orbilon
