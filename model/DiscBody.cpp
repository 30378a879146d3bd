#include <orbilon/model/DiscBody.h>
#include <orbilon/model/ContactList.h>

#include <cmath>

#include <orbilon/draw/Painter.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/ContactGeometry.h>
#include <orbilon/math/Angles.h>
#include <orbilon/math/ApproximateDirection.h>

namespace orbilon {

namespace {
// Coincident centres give no direction; this one is as good as any other and
// keeps the pair's rows finite.
const Vector2 coincidentNormal(1.0, 0.0);
// How close to a cell's edge, in cells, a cheap direction is not trusted,
// and up to how many cells its error stays well within that.
constexpr double cellEdgeMargin = 1.0e-6;
constexpr int maxQuickCells = 1024;
}  // namespace

DiscBody::DiscBody(double radius_, double x, double y, const std::string& name, int cells,
                   double cellOffset_, double sensorScale, Colour lineColour, Colour fillColour)
    : Body(name, cells, sensorScale, lineColour, fillColour),
      radius(radius_),
      cellOffset(cellOffset_) {
    declareKind(Kind::disc, typeid(DiscBody));
    position = Vector2(x, y);
    DiscBody::computeMass(bodyDensity);
    DiscBody::computeInertia();
    DiscBody::updateGeometry();
}

void DiscBody::draw(Painter& painter) {
    painter.setPenColour(lineColour);
    painter.setBrushColour(fillColour);
    painter.drawCircle(static_cast<float>(position.x), static_cast<float>(position.y),
                       static_cast<float>(radius));
}

// This disc is the first side (A), `disc` the second (B); the normal points
// from B towards A. Without a list the test only answers and makes no points.
// Most pairs are apart, so the contact is made out of line.
bool DiscBody::collideWithDisc(Body& disc, ContactList* list) {
    DiscBody& other = static_cast<DiscBody&>(disc);
    const double dx = other.position.x - position.x;
    const double dy = other.position.y - position.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double gap = distance - radius - other.radius;
    if (gap > contactTolerance) return false;
    if (list != nullptr) addDiscContact(other, distance, gap, *list);
    return true;
}

void DiscBody::addDiscContact(DiscBody& other, double distance, double gap, ContactList& list) {
    const Vector2 v = position - other.position;
    const double length = v.length();
    const Vector2 n = length == 0.0 ? coincidentNormal : Vector2(v.x / length, v.y / length);
    const Vector2 armA(n.x * -radius, n.y * -radius);
    const ContactPoint pointA(*this, +1, armA, n, cellFor(armA));
    const Vector2 armB(n.x * other.radius, n.y * other.radius);
    const ContactPoint pointB(other, -1, armB, n, other.cellFor(armB));
    const double overlap = ContactGeometry::lensOverlap(gap, distance, radius, other.radius);
    list.add(pointA, pointB, overlap);
}

// Without a list the test only answers and makes no points.
bool DiscBody::collideWithBorder(Body& border, ContactList* list) {
    BorderBody& wall = static_cast<BorderBody&>(border);
    const Vector2& w = wall.position;
    const Vector2& n = wall.normal;
    const double s = (position.y - w.y) * n.y + (position.x - w.x) * n.x;
    const double gap = s - radius;
    if (gap > contactTolerance) return false;
    if (list != nullptr) addBorderContact(wall, s, gap, *list);
    return true;
}

void DiscBody::addBorderContact(BorderBody& wall, double s, double gap, ContactList& list) {
    const Vector2& n = wall.normal;
    const Vector2 arm(n.x * -radius, n.y * -radius);
    const ContactPoint discPoint(*this, +1, arm, n, cellFor(arm));
    const ContactPoint wallPoint(wall, -1, Vector2(0.0, 0.0), n, -1);
    const double overlap = ContactGeometry::wallOverlap(gap, radius, s);
    list.add(discPoint, wallPoint, overlap);
}

bool DiscBody::collide(Body& other, ContactList* list) { return other.collideWithDisc(*this, list); }

// The box comes back as it was saved; the next integration makes it afresh.
void DiscBody::restoreState(const StateBuffer& in) {
    Body::restoreState(in);
    boxCentre = Vector2(std::nan(""), 0.0);
}

void DiscBody::computeMass(double density) { bodyMass = radius * radius * density * pi; }

void DiscBody::computeInertia() { bodyInertia = radius * bodyMass * radius * 0.5; }

bool DiscBody::isDisc() { return true; }

void DiscBody::senseContact(const ContactPoint& point) {
    if (point.cell < 0 || point.cell >= sensorCount) return;
    double& value = sensorCells[static_cast<std::size_t>(point.cell)];
    value = value + point.force / sensorScale;
    if (value > 1.0) value = 1.0;
}

// The rim counts as inside. The offset is written even on a miss.
bool DiscBody::pick(const Vector2& worldPoint, Vector2& grabOffset,
                    const Body*& picked) const {
    const Vector2 d = worldPoint - position;
    grabOffset = d;
    if (d.x * d.x + d.y * d.y > radius * radius) return false;
    grabOffset = rotated(d, -angle);
    picked = this;
    return true;
}

// A cheap arc tangent decides unless the direction lies within a millionth
// of a cell of a cell's edge (an error of maxDirectionError moves it by far
// less); there the library's decides, as it always would.
int DiscBody::cellFor(const Vector2& rimVector) const {
    if (sensorCount == 0) return -1;
    const double start = cellOffset + angle;
    double direction = 0.0;
    if (sensorCount <= maxQuickCells && approximateDirection(rimVector.y, rimVector.x, direction)) {
        const double place = turnFraction(direction, start) * sensorCount;
        const double within = place - std::floor(place);
        if (within > cellEdgeMargin && within < 1.0 - cellEdgeMargin)
            return static_cast<int>(std::floor(place));
    }
    const double t = turnFraction(std::atan2(rimVector.y, rimVector.x), start);
    return static_cast<int>(std::floor(t * sensorCount));
}

}  // namespace orbilon
