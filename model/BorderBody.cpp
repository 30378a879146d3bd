#include <orbilon/model/BorderBody.h>
#include <orbilon/model/ContactList.h>

namespace orbilon {

namespace {
constexpr double wallSensorScale = 0.5;
}

BorderBody::BorderBody(double px, double py, double nx, double ny, const std::string& name)
    : Body(name, 0, wallSensorScale, blackColour, transparentColour) {
    declareKind(Kind::border, typeid(BorderBody));
    position = Vector2(px, py);
    normal = Vector2(nx, ny);
    Vector2 low(-unboundedBox, -unboundedBox);
    Vector2 high(unboundedBox, unboundedBox);
    // An axis-parallel wall's box is the solid half-plane behind it.
    if (nx == 0.0) {
        if (ny > 0.0) high.y = py;
        else low.y = py;
    }
    if (ny == 0.0) {
        if (nx > 0.0) high.x = px;
        else low.x = px;
    }
    placeBox(low, high);
}

void BorderBody::draw(Painter&) {}

// Two walls never touch.
bool BorderBody::collideWithBorder(Body&, ContactList*) { return false; }

bool BorderBody::collide(Body& other, ContactList* list) {
    return other.collideWithBorder(*this, list);
}

void BorderBody::integrate(double) {}

void BorderBody::restorePreviousPose() {}

void BorderBody::computeFreeVelocity() {}

// A wall has no mass to divide by; its velocity is never read.
void BorderBody::applyContactForces(const ContactList&) {}

// Adds no terms: for the solver a wall is immovable.
void BorderBody::addSolverTerms(ContactSolver&, const ContactList&, const ContactPoint&) const {}

}  // namespace orbilon
