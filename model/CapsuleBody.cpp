/*
 * Models a rigid capsule, a core segment of length 2 * halfLength thickened by radius, with touch
 * sensors round its rim. updateGeometry turns the pose into a cached cosine, sine and bounding
 * box, and has to run after a pose change, because the pair tests read the cached values and not
 * the angle. Each test rejects on distance first, then finds the nearest core points, a unit
 * normal pointing from the other body to this capsule, the sensor cells and an overlap area, and
 * adds these to the contact list. Given a null list, a test only answers whether the bodies touch.
 * senseContact later turns the force of a contact point into readings of the cells named in it.
 */
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactList.h>

#include <algorithm>
#include <cmath>

#include <orbilon/draw/Painter.h>
#include <orbilon/model/StateBuffer.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/ContactGeometry.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/math/Angles.h>
#include <orbilon/math/SameBits.h>

namespace orbilon {

namespace {
constexpr double oneSixth = 0.16666666666666666;

// Cores whose cosine is this close to +-1 are treated as parallel.
constexpr double parallelMargin = 0.0001;
}  // namespace

// The sensor ring has two sides and two caps, hence twice the sum of the two counts. The steps in
// the body depend on each other: the inertia needs the mass, and the box needs the position and
// angle.
CapsuleBody::CapsuleBody(double halfLength_, double radius_, double x, double y, double angle_,
                         const std::string& name_, int sideSensors_, int capSensors_,
                         double sensorScale_, Colour lineColour_, Colour fillColour_)
    : Body(name_, 2 * (sideSensors_ + capSensors_), sensorScale_, lineColour_, fillColour_),
      halfLength(halfLength_),
      radius(radius_),
      sideSensors(sideSensors_),
      capSensors(capSensors_) {
    declareKind(Kind::capsule, typeid(CapsuleBody));
    position = Vector2(x, y);
    angle = angle_;
    CapsuleBody::computeMass(bodyDensity);
    CapsuleBody::computeInertia();
    CapsuleBody::updateGeometry();
}

// ---- shape, pose and drawing ----

void CapsuleBody::computeMass(double density) {
    // The area is a rectangle 2 * halfLength by 2 * radius plus one full disc made of the two
    // caps. With halfLength 2 and radius 1 that is 8 + pi, times the density.
    bodyMass = (4.0 * halfLength + pi * radius) * density * radius;
}

// Scales with bodyMass, so it has to follow computeMass whenever the density or the size changes.
void CapsuleBody::computeInertia() {
    bodyInertia = (8.0 * (halfLength * halfLength) + 5.0 * (radius * radius)) * bodyMass * oneSixth;
}

void CapsuleBody::updateGeometry() {
    // An angle that has not changed (a capsule that does not turn) keeps
    // its cosine and sine; compared bit for bit, since the sine of -0 is -0.
    if (!sameBits(angle, trigAngle)) {
        sineAndCosine(angle, sinAngle, cosAngle);
        trigAngle = angle;
    }
    // Remembers the centre the box is built for, which boxFitsPose later compares with the current
    // position.
    boxCentre = position;
    // The core reaches |cos| * halfLength along x and the round caps add radius in every
    // direction. At angle 0 with halfLength 2 and radius 0.5 the half width is 2.5 and the half
    // height 0.5, each plus boundsMargin.
    const double ex = std::fabs(cosAngle * halfLength) + (boundsMargin + radius);
    const double ey = std::fabs(sinAngle * halfLength) + (boundsMargin + radius);
    placeBox(Vector2(position.x - ex, position.y - ey), Vector2(position.x + ex, position.y + ey));
}

// True while neither position nor angle has changed by a single bit since updateGeometry, so the
// cached box and trigonometry still hold. A NaN left by restoreState makes it false for an
// ordinary pose.
bool CapsuleBody::boxFitsPose() const {
    return sameBits(position, boxCentre) && sameBits(angle, trigAngle);
}

// The cached cosine and sine are saved as well as the pose, so a restored capsule has the same
// values to work with before its geometry is updated. restoreState must take them in this same
// order.
void CapsuleBody::saveState(StateBuffer& out) const {
    Body::saveState(out);
    out.put(cosAngle);
    out.put(sinAngle);
}

void CapsuleBody::restoreState(const StateBuffer& in) {
    Body::restoreState(in);
    cosAngle = in.take();
    sinAngle = in.take();
    // NaN matches no ordinary angle or position bit for bit, so boxFitsPose reports a stale box
    // and the next updateGeometry computes the sine and cosine anew.
    trigAngle = std::nan("");
    boxCentre = Vector2(std::nan(""), 0.0);
}

void CapsuleBody::draw(Painter& painter) {
    painter.setPenColour(lineColour);
    painter.setBrushColour(fillColour);
    painter.drawCapsule(static_cast<float>(position.x), static_cast<float>(position.y),
                        static_cast<float>(halfLength), static_cast<float>(radius),
                        static_cast<float>(angle));
}

// Tests the point against the strip around the core's line first, then against the cap's circle if
// it lies past an end. Points exactly on the rim count as inside. On a miss localGrab and picked
// are left untouched.
bool CapsuleBody::pick(const Vector2& worldPoint, Vector2& localGrab,
                       const Body*& picked) const {
    const Vector2 d = worldPoint - position;
    if (std::fabs(d.x * sinAngle - d.y * cosAngle) > radius) return false;
    // Signed distance from the centre along the core. Between the two ends the strip test above
    // has already settled the matter.
    const double along = d.y * sinAngle + d.x * cosAngle;
    bool inside = true;
    if (along > halfLength) {
        inside = Vector2(d.x - halfLength * cosAngle, d.y - halfLength * sinAngle).length() <=
                 radius;
    } else if (along < -halfLength) {
        inside = Vector2(d.x + halfLength * cosAngle, d.y + halfLength * sinAngle).length() <=
                 radius;
    }
    if (!inside) return false;
    // Fresh from the angle, not the cached values.
    localGrab = rotated(d, -angle);
    picked = this;
    return true;
}

// ---- sensor ring ----

double CapsuleBody::across(const Vector2& direction) const {
    // Cross product of the axis with the direction: positive to the left of the axis, negative to
    // the right, zero along it. Any part of the direction that runs along the axis drops out.
    return cosAngle * direction.y - sinAngle * direction.x;
}

// Cells are numbered anticlockwise round the rim: left side from the plus end to the minus end,
// minus cap, right side from minus to plus, plus cap. With 4 side and 3 cap sensors and halfLength
// 2, along = 1 gives cell 1 on the left, and 3 + 4 + 3 = 10 on the right. An across value of zero
// counts as right. Without side sensors the answer is -1, which senseContact ignores.
int CapsuleBody::sideCell(double acrossValue, double along) const {
    if (sideSensors == 0) return -1;
    const bool left = acrossValue > 0.0;
    const double fraction = left ? (halfLength - along) * 0.5 / halfLength
                                 : (along + halfLength) * 0.5 / halfLength;
    int c = static_cast<int>(std::floor(fraction * sideSensors));
    // An axial coordinate a rounding step beyond an end still names that
    // end's cell; it must never name a cell outside the side.
    c = std::clamp(c, 0, sideSensors - 1);
    return left ? c : c + sideSensors + capSensors;
}

int CapsuleBody::sideSensorCell(const Vector2& direction, double along) const {
    return sideCell(across(direction), along);
}

// Both cells come from one across value, so they lie on the same side and the span between them
// never runs over a cap.
void CapsuleBody::sideSensorCells(const Vector2& direction, double along1, double along2,
                                  int& cell1, int& cell2) const {
    const double acrossValue = across(direction);
    cell1 = sideCell(acrossValue, along1);
    cell2 = sideCell(acrossValue, along2);
}

// `direction` points from the core's end towards the contact, in world axes; `end` is 1 for the
// plus end, and zero or less for the minus end. The cap's first cell follows the side before it in
// the ring, so the minus cap starts at sideSensors and the plus cap after both sides and the minus
// cap.
int CapsuleBody::capSensorCell(const Vector2& direction, int end) const {
    if (capSensors == 0) return -1;
    const double theta = std::atan2(direction.y, direction.x);
    const bool minusEnd = end <= 0;
    const int first = minusEnd ? sideSensors : 2 * sideSensors + capSensors;
    // Each cap is measured from where the preceding side ends, relative to the capsule's own
    // angle, so the cells turn with the body.
    const double base = minusEnd ? quarterTurn : threeQuarterTurns;
    return first + static_cast<int>(std::floor(turnFraction(theta, base + angle) * capSensors));
}

// Adds the contact's force, in units of sensorScale, to the cells it names; each reading is capped
// at 1. A negative cell means there is no sensor at the contact.
void CapsuleBody::senseContact(const ContactPoint& point) {
    if (point.cell < 0) return;
    const double share = point.force / sensorScale;
    if (point.kind == ContactPoint::singleCell) {
        double& cell = sensorCells[static_cast<std::size_t>(point.cell)];
        cell = std::min(1.0, cell + share);
        return;
    }
    const int span = point.endCell - point.cell;
    if (span == 0) {
        // A span of one cell: it takes the quarter share the span would spread.
        double& cell = sensorCells[static_cast<std::size_t>(point.cell)];
        cell = std::min(1.0, cell + share * 0.25);
        return;
    }
    // A span may run either way round the ring, since the two points of a flat contact name the
    // same cells in opposite order.
    const int step = span > 0 ? 1 : -1;
    const int m = std::abs(span);
    const int count = m + 1;
    // The cells get 0, k, 2k up to m * k, which adds up to a quarter of the share. For a share of
    // 0.48 over 4 cells, k is 0.02 and the cells get 0, 0.02, 0.04 and 0.06, together 0.12. The
    // partner point ramps the other way, so equal forces load the span evenly, short of the cap at
    // 1.
    const double k = (share * 0.5) / count / m;
    for (int i = 0; i < count; ++i) {
        double& cell = sensorCells[static_cast<std::size_t>(point.cell + i * step)];
        cell = std::min(1.0, cell + i * k);
    }
}

// ---- pair tests: dispatch and shared pieces ----

bool CapsuleBody::collide(Body& other, ContactList* list) {
    // Second half of a double dispatch: the other body picks the test for its own shape. Between
    // two capsules the roles swap, so `other` runs the test and this capsule is its argument.
    return other.collideWithCapsule(*this, list);
}

// The axis turned a quarter turn anticlockwise. It has unit length, which makes it a usable last
// resort for a normal.
Vector2 CapsuleBody::leftDirection() const { return Vector2(-sinAngle, cosAngle); }

// Coincident ends or nearest points of two capsules give no direction: part
// them along the line between their centres, or sideways when the centres
// coincide too.
Vector2 CapsuleBody::fallbackNormal(const Vector2& centres) const {
    return unitOr(centres, leftDirection());
}

Vector2 CapsuleBody::unitOr(const Vector2& v, const Vector2& fallback) const {
    const double length = v.length();
    // Only an exact zero is replaced; any shorter test would change the normals of bodies that
    // nearly coincide.
    if (length == 0.0) return fallback;
    return Vector2(v.x / length, v.y / length);
}

// ---- against a border ----

bool CapsuleBody::collideWithBorder(Body& border, ContactList* list) {
    // The cast is unchecked: the caller must pass a BorderBody.
    const BorderBody& wall = static_cast<BorderBody&>(border);
    const Vector2& p = wall.position;
    const Vector2& n = wall.normal;
    const Vector2& c = position;
    const Vector2 h(halfLength * cosAngle, halfLength * sinAngle);
    // Signed distances of the core's two ends from the wall's line, positive on the side the
    // normal points to. Taking off radius gives the gap of each cap, negative once it is in the
    // wall.
    const double dPlus = (h.x + c.x - p.x) * n.x + (h.y + c.y - p.y) * n.y;
    const double dMinus = (c.x - h.x - p.x) * n.x + (c.y - h.y - p.y) * n.y;
    const double gPlus = dPlus - radius;
    const double gMinus = dMinus - radius;
    const double gMin = std::min(gPlus, gMinus);
    // A gap slightly above zero but below contactTolerance still counts as contact, with no
    // overlap.
    if (gMin >= contactTolerance) return false;
    // Leads from a core point to the capsule's surface on the side facing the wall.
    const Vector2 rn(-radius * n.x, -radius * n.y);
    if (gPlus < contactTolerance && gMinus < contactTolerance) {
        return flatBorderContact(border, n, h, rn, gMin, list);
    }
    return endBorderContact(border, n, h, rn, dPlus, dMinus, gPlus, gMinus, list);
}

// Both ends touch: one pair at each end, the sensor span along the whole side.
bool CapsuleBody::flatBorderContact(Body& border, const Vector2& n, const Vector2& h,
                                    const Vector2& rn, double gMin, ContactList* list) {
    // Each pair carries half of a rectangle as long as the core and as deep as the deeper end.
    // With halfLength 2 and gMin -0.1 each gets 0.2, together 0.4. Ends that are merely within
    // tolerance give zero.
    const double overlap = gMin < 0.0 ? -(halfLength * gMin) : 0.0;
    int cellMinus = -1;
    int cellPlus = -1;
    sideSensorCells(rn, -halfLength, halfLength, cellMinus, cellPlus);
    if (list == nullptr) return true;
    const Vector2 origin(0.0, 0.0);
    // The points at the two ends name the same span in opposite order, so their sensor ramps
    // complement each other.
    const ContactPoint plusEnd(*this, 1, Vector2(h.x + rn.x, h.y + rn.y), n, cellPlus,
                               cellMinus);
    const ContactPoint wallAtPlus(border, -1, origin, n, -1);
    list->add(plusEnd, wallAtPlus, overlap);
    const ContactPoint minusEnd(*this, 1, Vector2(-h.x + rn.x, -h.y + rn.y), n, cellMinus,
                                cellPlus);
    const ContactPoint wallAtMinus(border, -1, origin, n, -1);
    list->add(minusEnd, wallAtMinus, overlap);
    return true;
}

bool CapsuleBody::endBorderContact(Body& border, const Vector2& n, const Vector2& h,
                                   const Vector2& rn, double dPlus, double dMinus, double gPlus,
                                   double gMinus, ContactList* list) {
    // Exactly one end is within tolerance here, so the gaps differ and the smaller one belongs to
    // the touching end.
    const int end = gPlus < gMinus ? 1 : -1;
    const Vector2 arm(end * h.x + rn.x, end * h.y + rn.y);
    const double gMin = std::min(gPlus, gMinus);
    const double dMin = dPlus < dMinus ? dPlus : dMinus;
    const double overlap = ContactGeometry::wallOverlap(gMin, radius, dMin);
    if (list == nullptr) return true;
    const ContactPoint capsulePoint(*this, 1, arm, n, capSensorCell(rn, end));
    const ContactPoint wallPoint(border, -1, Vector2(0.0, 0.0), n, -1);
    list->add(capsulePoint, wallPoint, overlap);
    return true;
}

// ---- against a disc ----

bool CapsuleBody::collideWithDisc(Body& discBody, ContactList* list) {
    DiscBody& disc = static_cast<DiscBody&>(discBody);
    const Vector2& c = position;
    const Vector2& centre = disc.position;
    const double discRadius = disc.radius;
    const Vector2 d = centre - c;
    // Distance of the disc's centre from the infinite core line. It is never more than the
    // distance from the core itself, so rejecting on it misses no contact.
    const double acrossCore = std::fabs(d.x * sinAngle - d.y * cosAngle);
    double gap = acrossCore - radius - discRadius;
    if (gap >= contactTolerance) return false;

    const double along = d.y * sinAngle + d.x * cosAngle;
    double core = along;  // axial coordinate of the closest core point
    double dist = 0.0;
    int cell = -1;
    const bool onCap = along > halfLength || along < -halfLength;
    if (onCap) {
        const int end = along > halfLength ? 1 : -1;
        // From the core's end to the disc's centre. At angle 0, with halfLength 2, radius 0.5 and
        // a disc of radius 1 at d = (3, 0.5), the line gap is -1 but q is (1, 0.5), so the true
        // gap is about 1.118 - 1.5 = -0.382.
        const Vector2 q(d.x - end * halfLength * cosAngle, d.y - end * halfLength * sinAngle);
        dist = q.length();
        gap = dist - radius - discRadius;
        if (gap >= contactTolerance) return false;
        core = end * halfLength;
        cell = capSensorCell(q, end);
    } else {
        cell = sideSensorCell(d, along);
    }
    const double overlap =
        onCap ? ContactGeometry::lensOverlap(gap, dist, radius, discRadius)
              : ContactGeometry::chordOverlap(gap, discRadius, acrossCore - radius);
    if (list == nullptr) return true;

    // A disc centred on the core gives no direction; push it off sideways.
    const Vector2 v(c.x + core * cosAngle - centre.x, core * sinAngle + c.y - centre.y);
    const Vector2 n = unitOr(v, leftDirection());
    const ContactPoint capsulePoint(
        *this, 1, Vector2(core * cosAngle - radius * n.x, core * sinAngle - radius * n.y), n,
        cell);
    const ContactPoint discPoint(disc, -1, Vector2(discRadius * n.x, discRadius * n.y), n,
                                 disc.cellFor(n));
    list->add(capsulePoint, discPoint, overlap);
    return true;
}

// ---- against another capsule ----

bool CapsuleBody::collideWithCapsule(Body& capsule, ContactList* list) {
    // In this and the following tests A is this capsule and B the argument, and d runs from B's
    // centre to A's.
    CapsuleBody& b = static_cast<CapsuleBody&>(capsule);
    const Vector2 d = position - b.position;
    const double reach = b.halfLength + halfLength + b.radius + radius + contactTolerance;
    // Compares circles around both capsules, squared to save a square root, before any work on the
    // axes.
    if (reach * reach <= d.x * d.x + d.y * d.y) return false;
    const double dot = sinAngle * b.sinAngle + cosAngle * b.cosAngle;
    // `dot` is the cosine between the axes, near -1 when they run opposite ways. The margin takes
    // in angles below about 0.8 degrees and keeps the divisor dot * dot - 1 in the crossing test
    // well away from zero.
    if (1.0 - std::fabs(dot) < parallelMargin) return parallelContact(b, d, dot, list);
    return crossingOrNearestContact(b, d, dot, list);
}

// Parallel cores meet end to end or side by side. B's axis is taken with the
// factor `sign` so that it runs the same way as A's along the mean axis m.
bool CapsuleBody::parallelContact(CapsuleBody& b, const Vector2& d, double dot,
                                  ContactList* list) {
    // Without the sign, opposite axes would cancel in the mean and leave no direction.
    const int sign = dot > 0.0 ? 1 : -1;
    const Vector2 m((sign * b.cosAngle + cosAngle) * 0.5, (sign * b.sinAngle + sinAngle) * 0.5);
    const double acrossCores = std::fabs(m.y * d.x - m.x * d.y);
    const double gap0 = acrossCores - radius - b.radius;
    if (gap0 >= contactTolerance) return false;
    // Both cores become intervals along m, which reduces the rest to comparing their ends.
    const double pA = position.dot(m);
    const double pB = b.position.dot(m);
    const double aLow = pA - halfLength;
    const double aHigh = pA + halfLength;
    const double bLow = pB - b.halfLength;
    const double bHigh = pB + b.halfLength;
    // Cores that only meet at a point share no stretch: end to end, whichever
    // capsule runs the test.
    if (aLow >= bHigh) return endToEndContact(b, d, sign, acrossCores, aLow - bHigh, -1, list);
    if (aHigh <= bLow) return endToEndContact(b, d, sign, acrossCores, bLow - aHigh, 1, list);

    // aFrom and aTo are measured along m from A's centre, bFrom and bTo along m from B's centre;
    // both pairs mark the same shared stretch of length w.
    SharedStretch stretch;
    stretch.along = m;
    stretch.sign = sign;
    // A sticks out beyond B's high end. With A over 1 to 5 and B over -2 to 2, w is 1, A's part is
    // -2 to -1 and B's is 1 to 2.
    if (aHigh > bHigh && aLow > bLow) {
        stretch.w = bHigh - aLow;
        stretch.aFrom = -halfLength;
        stretch.aTo = stretch.w - halfLength;
        stretch.bFrom = b.halfLength - stretch.w;
        stretch.bTo = b.halfLength;
    } else if (aHigh > bHigh) {
        // B's core lies within A's span, so the stretch is all of B, seen from A's centre. With pA
        // - pB = 1 and B's halfLength 1, A's part is -2 to 0.
        stretch.w = 2.0 * b.halfLength;
        stretch.aFrom = -(pA - pB) - b.halfLength;
        stretch.aTo = b.halfLength - (pA - pB);
        stretch.bFrom = -b.halfLength;
        stretch.bTo = b.halfLength;
    } else if (aLow > bLow) {
        // A's core lies within B's span: the mirror of the case above.
        stretch.w = 2.0 * halfLength;
        stretch.aFrom = -halfLength;
        stretch.aTo = halfLength;
        stretch.bFrom = (pA - pB) - halfLength;
        stretch.bTo = (pA - pB) + halfLength;
    } else {
        // A sticks out beyond B's low end. Cores with equal ends also come here, and w is then
        // their full length.
        stretch.w = aHigh - bLow;
        stretch.aFrom = halfLength - stretch.w;
        stretch.aTo = halfLength;
        stretch.bFrom = -b.halfLength;
        stretch.bTo = stretch.w - b.halfLength;
    }
    return sideBySideContact(b, d, stretch, gap0, list);
}

// `aEnd` is A's end that faces B: -1 when A lies beyond B along m, +1 when
// before it. B's facing end is then -aEnd * sign.
bool CapsuleBody::endToEndContact(CapsuleBody& b, const Vector2& d, int sign,
                                  double acrossCores, double alongGap, int aEnd,
                                  ContactList* list) {
    // The facing ends are alongGap apart along m and acrossCores apart across it, so the distance
    // between them is the hypotenuse.
    const double dist = std::sqrt(alongGap * alongGap + acrossCores * acrossCores);
    const double gap = dist - radius - b.radius;
    if (gap >= contactTolerance) return false;
    if (list == nullptr) return true;
    // When A lies beyond B (aEnd = -1) and the axes run opposite ways (sign = -1), B's facing end
    // is -(-1) * (-1) = -1, its own minus end.
    const int bEnd = -aEnd * sign;
    const Vector2 aTip((aEnd * halfLength) * cosAngle, (aEnd * halfLength) * sinAngle);
    const Vector2 bTip((bEnd * b.halfLength) * b.cosAngle, (bEnd * b.halfLength) * b.sinAngle);
    const Vector2 n =
        unitOr(Vector2(d.x + aTip.x - bTip.x, d.y + aTip.y - bTip.y), fallbackNormal(d));
    const Vector2 aSurface(-radius * n.x, -radius * n.y);
    const Vector2 bSurface(b.radius * n.x, b.radius * n.y);
    const ContactPoint aPoint(*this, 1, aTip + aSurface, n, capSensorCell(aSurface, aEnd));
    const ContactPoint bPoint(b, -1, bTip + bSurface, n, b.capSensorCell(bSurface, bEnd));
    list->add(aPoint, bPoint, ContactGeometry::lensOverlap(gap, dist, radius, b.radius));
    return true;
}

bool CapsuleBody::sideBySideContact(CapsuleBody& b, const Vector2& d,
                                    const SharedStretch& stretch, double gap0,
                                    ContactList* list) {
    const Vector2& m = stretch.along;
    const double dm = d.dot(m);
    // Taking the part along m out of d leaves the direction from B's core line straight across to
    // A's.
    Vector2 v(d.x - dm * m.x, d.y - dm * m.y);
    // Cores on one line have no direction across, so they are parted along the line between their
    // centres; if the centres coincide too, unitOr falls back to A's left.
    if (v.length() == 0.0) v = d;
    const Vector2 n = unitOr(v, fallbackNormal(d));
    const Vector2 aSurface(-radius * n.x, -radius * n.y);
    const Vector2 bSurface(b.radius * n.x, b.radius * n.y);
    int cellA1 = -1, cellA2 = -1, cellB1 = -1, cellB2 = -1;
    sideSensorCells(aSurface, stretch.aFrom, stretch.aTo, cellA1, cellA2);
    // bFrom and bTo run along m, but B's cells are counted along its own axis, so the sign turns
    // them round when the axes are opposite.
    b.sideSensorCells(bSurface, stretch.sign * stretch.bFrom, stretch.sign * stretch.bTo, cellB1,
                      cellB2);
    // Each of the two pairs carries half the stretch times the depth.
    const double overlap = gap0 < 0.0 ? gap0 * stretch.w * (-0.5) : 0.0;
    if (list == nullptr) return true;
    const ContactPoint aLowEnd(*this, 1, m * stretch.aFrom + aSurface, n, cellA1, cellA2);
    const ContactPoint bLowEnd(b, -1, m * stretch.bFrom + bSurface, n, cellB1, cellB2);
    list->add(aLowEnd, bLowEnd, overlap);
    const ContactPoint aHighEnd(*this, 1, m * stretch.aTo + aSurface, n, cellA2, cellA1);
    const ContactPoint bHighEnd(b, -1, m * stretch.bTo + bSurface, n, cellB2, cellB1);
    list->add(aHighEnd, bHighEnd, overlap);
    return true;
}

// tA and tB are the axial coordinates, on A and on B, where the core lines meet.
bool CapsuleBody::crossingOrNearestContact(CapsuleBody& b, const Vector2& d, double dot,
                                           ContactList* list) {
    const double a1 = d.y * sinAngle + d.x * cosAngle;
    const double a2 = d.x * b.cosAngle + d.y * b.sinAngle;
    // Minus the squared sine of the angle between the axes; its negated root later divides the
    // product of the widths to give the area of the crossing strips.
    const double den = dot * dot - 1.0;
    // Solves d + tA * ua = tB * ub. For perpendicular axes with d one unit along A, a1 = 1, a2 = 0
    // and den = -1, so tA = -1 and tB = 0.
    const double tA = (a1 - dot * a2) / den;
    const double tB = (a1 * dot - a2) / den;
    const bool crossing =
        -halfLength < tA && tA < halfLength && -b.halfLength < tB && tB < b.halfLength;
    // A meeting point exactly at an end is not a crossing and goes to the nearest-point test.
    if (!crossing) return nearestContact(b, d, dot, tA, tB, list);
    if (list == nullptr) return true;

    // Push each core towards its nearer end.
    const int eA = tA >= 0.0 ? -1 : 1;
    const int eB = tB >= 0.0 ? -1 : 1;
    const Vector2 ua(cosAngle, sinAngle);
    const Vector2 ub(b.cosAngle, b.sinAngle);
    const Vector2 n =
        unitOr(Vector2(eA * ua.x - eB * ub.x, eA * ua.y - eB * ub.y), fallbackNormal(d));
    // The arm ends on the core where the lines meet, not on the surface, and the sensor is the one
    // facing straight out of A's nearer end.
    const ContactPoint aPoint(*this, 1, ua * tA, n,
                              capSensorCell(Vector2(-eA * ua.x, -eA * ua.y), -eA));
    const ContactPoint bPoint(b, -1, ub * tB, n,
                              b.capSensorCell(Vector2(eB * ub.x, eB * ub.y), -eB));
    // The area where two strips of widths 2 rA and 2 rB cross.
    list->add(aPoint, bPoint, (b.radius * radius * 4.0) / std::sqrt(-den));
    return true;
}

namespace {
// Pulls `s` into [-limit, limit]; tells whether it had to.
bool pullInto(double& s, double limit) {
    if (s > limit) {
        s = limit;
        return true;
    }
    if (s < -limit) {
        s = -limit;
        return true;
    }
    // A value exactly at the limit was not pulled in, so the caller treats it as a point on the
    // side and not as an end.
    return false;
}
}  // namespace

// The nearest points involve an end: A's end against B, or B's end against A.
bool CapsuleBody::nearestContact(CapsuleBody& b, const Vector2& d, double dot, double tA,
                                 double tB, ContactList* list) {
    const Vector2 ua(cosAngle, sinAngle);
    const Vector2 ub(b.cosAngle, b.sinAngle);
    // Each core offers the end on the side where the lines meet.
    const int kA = tA > 0.0 ? 1 : -1;
    const int kB = tB > 0.0 ? 1 : -1;

    const double sA1 = kA * halfLength;
    // Moving along A from the meeting point moves the foot on B by `dot` times as much. With dot
    // 0, tA = 3 and tB = 0, A's end at 2 has its foot at 0 on B, one unit away.
    double sB1 = tB - (tA - kA * halfLength) * dot;
    // A foot beyond B's end is pulled back to that end, and the contact is then between two caps.
    const bool endB1 = pullInto(sB1, b.halfLength);
    const Vector2 delta1(d.x + sA1 * ua.x - sB1 * ub.x, d.y + sA1 * ua.y - sB1 * ub.y);
    const double dist1 = delta1.length();

    const double sB2 = kB * b.halfLength;
    double sA2 = tA - (tB - kB * b.halfLength) * dot;
    const bool endA2 = pullInto(sA2, halfLength);
    const Vector2 delta2(d.x + sA2 * ua.x - sB2 * ub.x, d.y + sA2 * ua.y - sB2 * ub.y);
    const double dist2 = delta2.length();

    // On a tie the first candidate, A's end against B, is kept.
    const bool second = dist2 < dist1;
    const double sA = second ? sA2 : sA1;
    const double sB = second ? sB2 : sB1;
    const double dist = second ? dist2 : dist1;
    // The winning candidate's own end is always a cap; the other body's point is one only if it
    // had to be pulled in.
    const bool endA = second ? endA2 : true;
    const bool endB = second ? true : endB1;

    const double gap = dist - radius - b.radius;
    if (gap >= contactTolerance) return false;
    if (list == nullptr) return true;
    const Vector2 n = unitOr(second ? delta2 : delta1, fallbackNormal(d));
    const Vector2 aArm(sA * ua.x - radius * n.x, sA * ua.y - radius * n.y);
    const Vector2 bArm(sB * ub.x + b.radius * n.x, sB * ub.y + b.radius * n.y);
    // Caps are looked up by the direction from the core to the surface. The side lookup may take
    // the whole arm, because across() ignores its part along the axis.
    const int aCell = endA ? capSensorCell(Vector2(-radius * n.x, -radius * n.y), sA > 0.0 ? 1 : -1)
                           : sideSensorCell(aArm, sA);
    const int bCell = endB ? b.capSensorCell(Vector2(b.radius * n.x, b.radius * n.y),
                                             sB > 0.0 ? 1 : -1)
                           : b.sideSensorCell(bArm, sB);
    const ContactPoint aPoint(*this, 1, aArm, n, aCell);
    const ContactPoint bPoint(b, -1, bArm, n, bCell);
    list->add(aPoint, bPoint, ContactGeometry::lensOverlap(gap, dist, radius, b.radius));
    return true;
}

}  // namespace orbilon
