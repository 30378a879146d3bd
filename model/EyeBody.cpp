#include <orbilon/model/EyeBody.h>
#include <orbilon/model/ContactList.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <orbilon/draw/Painter.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/math/Angles.h>

namespace orbilon {

namespace {
constexpr double eyeSensorScale = 0.5;
constexpr double rayScale = 2.0;  // a full cell draws a ray this long
// How far beyond the cells the rejection cones reach. Anything they reject is
// this far clear of the cells, far more than any rounding of the sighting
// (the arcsine near a tangent sighting is the worst, at about 1e-8).
constexpr double coneMargin = 1.0e-6;
// The cone's edge vectors are this much shorter than unit length, so that a
// circle passed over also clears its edge by a part of its radius: seen from
// just outside its rim the circle's angular extent is most sensitive to where
// it lies, and the edges' rounding is relative to their length.
constexpr double coneShrink = 1.0 - 1.0e-9;
// Looked up once: drawing runs every frame.
const Colour rayColour("orange");
const Colour cellEdgeColour("papayaWhip");

// Cosine and sine within about 1e-11 for angles of modest size, several times
// cheaper than the library's; good enough for the rejection cone, whose
// margin dwarfs the error, and never used for a sighting itself.
Vector2 coneDirection(double angle) {
    constexpr double twoOverPi = 0.6366197723675814;
    if (!(std::abs(angle) < 1.0e6)) return Vector2(std::cos(angle), std::sin(angle));
    const double q = angle * twoOverPi;
    const long long k = static_cast<long long>(q < 0.0 ? q - 0.5 : q + 0.5);
    const double r = angle - static_cast<double>(k) * quarterTurn;  // |r| <= π/4
    const double r2 = r * r;
    const double c = 1.0 - r2 / 2.0 * (1.0 - r2 / 12.0 * (1.0 - r2 / 30.0 * (1.0 - r2 / 56.0 *
                                       (1.0 - r2 / 90.0 * (1.0 - r2 / 132.0)))));
    const double s = r * (1.0 - r2 / 6.0 * (1.0 - r2 / 20.0 * (1.0 - r2 / 42.0 *
                                       (1.0 - r2 / 72.0 * (1.0 - r2 / 110.0)))));
    switch (k & 3) {
        case 0: return Vector2(c, s);
        case 1: return Vector2(-s, c);
        case 2: return Vector2(-c, -s);
        default: return Vector2(s, -c);
    }
}
// A cell holds at most 1; true when this one got there.
inline bool capAtOne(double& cell) {
    if (!(cell >= 1.0)) return false;
    cell = 1.0;
    return true;
}

// Into (-π, π].
inline double wrap(double a) {
    while (a <= -pi) a += fullTurn;
    while (a > pi) a -= fullTurn;
    return a;
}

// Half the angle subtended by a circle of `radius` whose centre is `distance`
// away. From inside the circle (radius over distance above 1) the circle is
// taken to cover a half-plane, as when seen tangentially, rather than no angle.
inline double halfAngle(double radius, double distance) {
    return std::asin(std::min(1.0, radius / distance));
}
}  // namespace

EyeBody::EyeBody(Body* parent_, double offsetX, double offsetY, double angleOffset,
                 double fieldOfView_, int cells, const std::string& name_)
    : Body(name_, cells, eyeSensorScale, blackColour, transparentColour),
      fieldOfView(fieldOfView_),
      halfField(fieldOfView_ * 0.5),
      cellWidth(fieldOfView_ / static_cast<double>(cells)) {
    parentBody = parent_;
    parentOffset = Vector2(offsetX, offsetY);
    parentAngleOffset = angleOffset;
    placeBox(Vector2(-unboundedBox, -unboundedBox), Vector2(unboundedBox, unboundedBox));
    // The cell ends exactly as the marking walk would accumulate them.
    fieldEnd = -std::numeric_limits<double>::infinity();
    double s = -halfField;
    cellEdges.push_back(s);
    for (int i = 0; i < cells; ++i) {
        s = s + cellWidth;
        cellEdges.push_back(s);
        fieldEnd = std::max(fieldEnd, s);
    }
    for (int k = 0; k <= cells; ++k) {
        const double edge = -halfField + k * cellWidth;
        leftTurns.emplace_back(coneShrink * std::cos(edge + coneMargin),
                               coneShrink * std::sin(edge + coneMargin));
        rightTurns.emplace_back(coneShrink * std::cos(edge - coneMargin),
                                coneShrink * std::sin(edge - coneMargin));
    }
    findOpenCells();
}

bool EyeBody::collide(Body& other, ContactList* list) {
    // Two eyes would hand the pair back and forth for ever.
    if (handingOver) return false;
    handingOver = true;
    const bool touched = other.collide(*this, list);
    handingOver = false;
    return touched;
}

bool EyeBody::collideWithBorder(Body&, ContactList*) { return false; }

bool EyeBody::pick(const Vector2&, Vector2&, const Body*&) const { return false; }

// Every cell empty, so every cell open.
void EyeBody::resetSensors() {
    Body::resetSensors();
    openEveryCell();
}

void EyeBody::restoreState(const StateBuffer& in) {
    Body::restoreState(in);
    findOpenCells();
}

void EyeBody::showCells(const double* cells) {
    std::copy(cells, cells + sensorCount, sensorCells.begin());
    findOpenCells();
}

void EyeBody::findOpenCells() {
    lowOpen = 0;
    highOpen = sensorCount - 1;
    while (lowOpen <= highOpen && sensorCells[static_cast<std::size_t>(lowOpen)] >= 1.0) ++lowOpen;
    while (highOpen >= lowOpen && sensorCells[static_cast<std::size_t>(highOpen)] >= 1.0) --highOpen;
    coneBase = std::nan("");
}

void EyeBody::remakeCone(double base) {
    if (!(base == directionBase)) {
        directionBase = base;
        baseDirection = coneDirection(base);
    }
    coneBase = base;
    cheap.cone = false;
    cheap.blind = lowOpen > highOpen;
    if (cheap.blind) return;
    // Beyond a cone edge lies a half-turn of directions starting at the edge;
    // it misses the cone only while the cone is narrower than a half-turn.
    const double width = (highOpen + 1 - lowOpen) * cellWidth + 2.0 * coneMargin;
    if (!(width < pi)) return;
    const Vector2& l = leftTurns[static_cast<std::size_t>(highOpen + 1)];
    const Vector2& r = rightTurns[static_cast<std::size_t>(lowOpen)];
    const double c = baseDirection.x;
    const double s = baseDirection.y;
    cheap.left = Vector2(c * l.x - s * l.y, s * l.x + c * l.y);
    cheap.right = Vector2(c * r.x - s * r.y, s * r.x + c * r.y);
    cheap.cone = true;
}

bool EyeBody::collideWithDisc(Body& disc, ContactList*) {
    sightDisc(static_cast<const DiscBody&>(disc));
    return false;
}

void EyeBody::sightDiscInFull(const DiscBody& disc) {
    if (&disc == parentBody) return;
    const Vector2 d = disc.position - eyePoint();
    const double dist = d.length();
    const double bearing = wrap(std::atan2(d.y, d.x) - baseAngle());
    const double half = halfAngle(disc.radius, dist);
    markInterval(bearing - half, bearing + half);
}

bool EyeBody::collideWithCapsule(Body& capsule, ContactList*) {
    sightCapsule(static_cast<const CapsuleBody&>(capsule));
    return false;
}

void EyeBody::sightCapsule(const CapsuleBody& capsule) {
    if (&capsule == parentBody) return;
    const Vector2 e = eyePoint();
    const Vector2& c = capsule.position;
    const double base = baseAngle();
    const Vector2 h(capsule.cosAngle * capsule.halfLength, capsule.sinAngle * capsule.halfLength);
    const Vector2 p1(h.x + c.x - e.x, h.y + c.y - e.y);
    const Vector2 p2(c.x - h.x - e.x, c.y - h.y - e.y);
    if (!(base == coneBase)) remakeCone(base);
    if (cheap.cone) {
        // Both end circles beyond the same edge: so is the whole capsule, and
        // its interval, less than a half-turn wide, lies beyond the edge.
        const double r = capsule.radius;
        if ((cheap.left.cross(p1) > r && cheap.left.cross(p2) > r) ||
            (p1.cross(cheap.right) > r && p2.cross(cheap.right) > r))
            return;
    } else if (cheap.blind && std::isfinite(p1.x) && std::isfinite(p1.y) &&
               std::isfinite(p2.x) && std::isfinite(p2.y)) {
        return;
    }
    sightCapsuleEnds(capsule, p1, p2, base);
}

// The capsule seen from the eye through its ends p1 and p2.
void EyeBody::sightCapsuleEnds(const CapsuleBody& capsule, const Vector2& p1, const Vector2& p2,
                               double base) {
    const double d1 = p1.length();
    const double d2 = p2.length();
    const double a1 = wrap(std::atan2(p1.y, p1.x) - base);
    const double a2 = wrap(std::atan2(p2.y, p2.x) - base);

    // The two ends as a low and a high bearing less than half a turn apart.
    double low, lowDist, high, highDist;
    if (a1 <= a2) {
        if (a2 - a1 < pi) {
            low = a1, lowDist = d1, high = a2, highDist = d2;
        } else {
            low = a2 - fullTurn, lowDist = d2, high = a1, highDist = d1;
        }
    } else if (a1 - a2 < pi) {
        low = a2, lowDist = d2, high = a1, highDist = d1;
    } else {
        low = a1 - fullTurn, lowDist = d1, high = a2, highDist = d2;
    }
    const double hLow = halfAngle(capsule.radius, lowDist);
    const double hHigh = halfAngle(capsule.radius, highDist);
    double lo = low - hLow;
    if (high - hHigh < lo) lo = high - hHigh;
    double hi = high + hHigh;
    if (low + hLow > hi) hi = low + hLow;
    markInterval(lo, hi);
}

void EyeBody::findFullCells() {
    const int low = lowOpen;
    const int high = highOpen;
    while (lowOpen <= highOpen && sensorCells[static_cast<std::size_t>(lowOpen)] >= 1.0) ++lowOpen;
    while (highOpen >= lowOpen && sensorCells[static_cast<std::size_t>(highOpen)] >= 1.0) --highOpen;
    if (lowOpen != low || highOpen != high) coneBase = std::nan("");
}

// The interval is placed by its start and marked from there: the cell where
// it starts, the cells it covers in full, and the cell where it ends. Only an
// interval that, once passed and shifted a turn up, would reach the field
// again (a field of nearly a full turn) takes the general walk below.
bool EyeBody::markCells(double a, double b) {
    const int n = sensorCount;
    if (n <= 0) return false;
    const double width = cellWidth;
    const double* edge = cellEdges.data();
    double* cells = sensorCells.data();
    bool filled = false;
    // The interval ended in cell i: it is passed from cell i + 1 on.
    const auto passedAfter = [&](int i) {
        if (a + fullTurn >= fieldEnd) return filled;
        return walkCells(i + 1, Walk::shift, a, b) || filled;
    };
    int i = 0;
    if (a >= edge[0] || b < edge[0]) {
        if (!(a >= edge[0])) {
            // Passed before the field starts: moved one turn up.
            a += fullTurn;
            b += fullTurn;
        }
        // Wholly beyond the field: no cell is reached.
        if (!(a < fieldEnd)) return false;
        // Found from the cells' width, then made exact against their edges.
        i = std::min(static_cast<int>((a - edge[0]) / width), n - 1);
        while (i > 0 && a < edge[i]) --i;
        while (i < n && a >= edge[i + 1]) ++i;
        if (i == n) return false;
        const double t = edge[i + 1];
        const bool endsHere = !(b > t);
        cells[i] += ((endsHere ? b : t) - a) / width;
        filled = capAtOne(cells[i]);
        if (endsHere) return passedAfter(i);
        ++i;
    }
    // Open from cell i on.
    for (; i < n; ++i) {
        double& cell = cells[i];
        if (b > edge[i + 1]) {
            cell = 1.0;
            filled = true;
            continue;
        }
        cell += (b - edge[i]) / width;
        if (capAtOne(cell)) filled = true;
        return passedAfter(i);
    }
    return filled;
}

// One walk over the cells from cell i on. `shift` means the interval has been
// passed: it is moved one turn up, where it lies beyond the field.
bool EyeBody::walkCells(int i, Walk state, double a, double b) {
    const int n = sensorCount;
    const double width = cellWidth;
    const double end = fieldEnd;
    const double* edge = cellEdges.data();
    double* cells = sensorCells.data();
    bool filled = false;
    for (; i < n; ++i) {
        double& cell = cells[i];
        if (state == Walk::shift) {
            a += fullTurn;
            b += fullTurn;
            state = Walk::waiting;
        }
        const double t = edge[i + 1];
        if (state == Walk::waiting) {
            if (a < t) {
                if (b > t) {
                    cell += (t - a) / width;
                    state = Walk::open;
                } else {
                    cell += (b - a) / width;
                    state = Walk::shift;
                }
            }
        } else if (b > t) {
            cell = 1.0;
        } else {
            cell += (b - edge[i]) / width;
            state = Walk::shift;
        }
        if (capAtOne(cell)) filled = true;
        // Passed and shifted a turn up beyond the field: nothing more to mark.
        if (state == Walk::shift && a + fullTurn >= end) return filled;
    }
    return filled;
}

void EyeBody::draw(Painter& painter) {
    const Vector2 e = eyePoint();
    const double base = baseAngle();
    const float ex = static_cast<float>(e.x);
    const float ey = static_cast<float>(e.y);
    painter.setPenColour(rayColour);
    for (int i = 0; i < sensorCount; ++i) {
        const double theta = base - halfField + (i + 0.5) * cellWidth;
        const double ray = rayScale * sensorCells[static_cast<std::size_t>(i)];
        painter.drawLine(ex, ey, static_cast<float>(e.x + ray * std::cos(theta)),
                         static_cast<float>(e.y + ray * std::sin(theta)));
    }
    painter.setPenColour(cellEdgeColour);
    for (int i = 0; i <= sensorCount; ++i) {
        const double theta = base - halfField + i * cellWidth;
        painter.drawLine(ex, ey, static_cast<float>(e.x + rayScale * std::cos(theta)),
                         static_cast<float>(e.y + rayScale * std::sin(theta)));
    }
}

}  // namespace orbilon
