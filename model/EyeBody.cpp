#include "model/EyeBody.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "draw/Painter.h"
#include "model/CapsuleBody.h"
#include "model/DiscBody.h"
#include "math/Angles.h"

namespace {
constexpr double eyeSensorScale = 0.5;
constexpr double rayScale = 2.0;  // a full cell draws a ray this long
// How far beyond the cells the rejection cones reach. Anything they reject is
// this far clear of the cells, far more than any rounding of the sighting
// (the arcsine near a tangent sighting is the worst, at about 1e-8).
constexpr double coneMargin = 1.0e-6;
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
}  // namespace

EyeBody::EyeBody(Body* parent_, double offsetX, double offsetY, double angleOffset,
                 double fieldOfView_, int cells, const std::string& name_)
    : Body(name_, cells, eyeSensorScale, blackColour, transparentColour),
      fieldOfView(fieldOfView_),
      halfField(fieldOfView_ * 0.5),
      cellWidth(fieldOfView_ / static_cast<double>(cells)) {
    parent = parent_;
    offsetFromParent = Vector2(offsetX, offsetY);
    angleOffsetFromParent = angleOffset;
    boxMin = Vector2(-unboundedBox, -unboundedBox);
    boxMax = Vector2(unboundedBox, unboundedBox);
    // The cell ends exactly as the marking walk accumulates them.
    fieldEnd = -std::numeric_limits<double>::infinity();
    double s = -halfField;
    for (int i = 0; i < cells; ++i) {
        s = s + cellWidth;
        fieldEnd = std::max(fieldEnd, s);
    }
    for (int k = 0; k <= cells; ++k) {
        const double edge = -halfField + k * cellWidth;
        leftTurns.emplace_back(std::cos(edge + coneMargin), std::sin(edge + coneMargin));
        rightTurns.emplace_back(std::cos(edge - coneMargin), std::sin(edge - coneMargin));
    }
    highOpen = cells - 1;
}

Vector2 EyeBody::eyePoint() const {
    return Vector2(parent->position.x + offsetFromParent.x,
                   parent->position.y + offsetFromParent.y);
}

double EyeBody::baseDirection() const { return parent->angle + angleOffsetFromParent; }

double EyeBody::wrap(double a) {
    while (a <= -pi) a += fullTurn;
    while (a > pi) a -= fullTurn;
    return a;
}

// From inside the circle (radius over distance above 1) the circle is taken
// to cover a half-plane, as when seen tangentially, rather than no angle.
double EyeBody::halfAngle(double radius, double distance) {
    return std::asin(std::min(1.0, radius / distance));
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

void EyeBody::resetSensors() {
    Body::resetSensors();
    lowOpen = 0;
    highOpen = sensorCount - 1;
}

EyeBody::Cone EyeBody::coneOver(const Vector2& direction, int lowCell, int highCell) const {
    // Beyond a cone edge lies a half-turn of directions starting at the edge;
    // it misses the cone only while the cone is narrower than a half-turn.
    Cone cone;
    const double width = (highCell + 1 - lowCell) * cellWidth + 2.0 * coneMargin;
    cone.usable = width < pi;
    const Vector2& l = leftTurns[static_cast<std::size_t>(highCell + 1)];
    const Vector2& r = rightTurns[static_cast<std::size_t>(lowCell)];
    const double c = direction.x;
    const double s = direction.y;
    cone.left = Vector2(c * l.x - s * l.y, s * l.x + c * l.y);
    cone.right = Vector2(c * r.x - s * r.y, s * r.x + c * r.y);
    return cone;
}

void EyeBody::makeCones(double base) {
    conesBase = base;
    conesLow = lowOpen;
    conesHigh = highOpen;
    if (!allFull()) openCone = coneOver(coneDirection(base), lowOpen, highOpen);
}

bool EyeBody::collideWithDisc(Body& discBody, ContactList*) {
    if (&discBody == parent) return false;
    const DiscBody& disc = static_cast<DiscBody&>(discBody);
    const Vector2 e = eyePoint();
    const Vector2 d = disc.position - e;
    if (sensorCount > 0) {
        // Full cells stay full; what is not a number would still spoil them.
        if (allFull() && std::isfinite(d.x) && std::isfinite(d.y)) return false;
        updateCones();
        if (openCone.usable && openCone.clear(d, disc.radius)) return false;
    }
    const double dist = d.length();
    const double bearing = wrap(std::atan2(d.y, d.x) - baseDirection());
    const double half = halfAngle(disc.radius, dist);
    markInterval(bearing - half, bearing + half);
    return false;
}

bool EyeBody::collideWithCapsule(Body& capsuleBody, ContactList*) {
    if (&capsuleBody == parent) return false;
    const CapsuleBody& capsule = static_cast<CapsuleBody&>(capsuleBody);
    const Vector2 e = eyePoint();
    const Vector2& c = capsule.position;
    const double base = baseDirection();
    const Vector2 h(capsule.cosAngle * capsule.halfLength, capsule.sinAngle * capsule.halfLength);
    const Vector2 p1(h.x + c.x - e.x, h.y + c.y - e.y);
    const Vector2 p2(c.x - h.x - e.x, c.y - h.y - e.y);
    if (sensorCount > 0) {
        if (allFull() && std::isfinite(p1.x) && std::isfinite(p1.y) && std::isfinite(p2.x) &&
            std::isfinite(p2.y))
            return false;
        // Both end circles beyond the same edge: so is the whole capsule, and
        // its interval, less than a half-turn wide, lies beyond the edge.
        updateCones();
        const Cone& o = openCone;
        const double r = capsule.radius;
        if (o.usable && ((o.left.cross(p1) > r && o.left.cross(p2) > r) ||
                         (p1.cross(o.right) > r && p2.cross(o.right) > r)))
            return false;
    }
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
    return false;
}

void EyeBody::markInterval(double a, double b) {
    markCells(a, b);
    while (lowOpen <= highOpen && sensors[static_cast<std::size_t>(lowOpen)] >= 1.0) ++lowOpen;
    while (highOpen >= lowOpen && sensors[static_cast<std::size_t>(highOpen)] >= 1.0) --highOpen;
}

// Walks the cells once. `shift` means the interval has been passed: it is
// moved one turn up, where it lies beyond the field.
void EyeBody::markCells(double a, double b) {
    enum class State { waiting, open, shift };
    double s = -halfField;
    State state = a >= s ? State::waiting : (b < s ? State::shift : State::open);
    // Wholly beyond the field, as it is or once shifted: no cell is reached.
    if (state == State::waiting && a >= fieldEnd) return;
    if (state == State::shift && a + fullTurn >= fieldEnd) return;
    for (int i = 0; i < sensorCount; ++i) {
        double& cell = sensors[static_cast<std::size_t>(i)];
        if (state == State::shift) {
            a += fullTurn;
            b += fullTurn;
            state = State::waiting;
        }
        const double t = s + cellWidth;
        if (state == State::waiting) {
            if (a < t) {
                if (b > t) {
                    cell += (t - a) / cellWidth;
                    state = State::open;
                } else {
                    cell += (b - a) / cellWidth;
                    state = State::shift;
                }
            }
        } else if (b > t) {
            cell = 1.0;
        } else {
            cell += (b - s) / cellWidth;
            state = State::shift;
        }
        if (cell > 1.0) cell = 1.0;
        // Passed and shifted a turn up beyond the field: nothing more to mark.
        if (state == State::shift && a + fullTurn >= fieldEnd) return;
        s = s + cellWidth;
    }
}

void EyeBody::draw(Painter& painter) {
    const Vector2 e = eyePoint();
    const double base = baseDirection();
    const float ex = static_cast<float>(e.x);
    const float ey = static_cast<float>(e.y);
    painter.setPenColour(rayColour);
    for (int i = 0; i < sensorCount; ++i) {
        const double theta = base - halfField + (i + 0.5) * cellWidth;
        const double ray = rayScale * sensors[static_cast<std::size_t>(i)];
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
