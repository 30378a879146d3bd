/*
 * Supplies the default behaviour of a simulated body, many of its steps empty for concrete kinds
 * to override. Within a step, free velocities come first because they overwrite the old ones,
 * contact forces then add to them, and integration moves the pose and refreshes the geometry. Mass
 * and inertia start at zero, so both have to be computed before a step divides by them.
 */
#include <orbilon/model/Body.h>
#include <orbilon/model/ContactList.h>

#include <orbilon/math/Angles.h>
#include <orbilon/model/BodyMotion.h>
#include <orbilon/model/ContactSolver.h>
#include <orbilon/model/PairDispatch.h>
#include <orbilon/model/StateBuffer.h>

namespace orbilon {

// A negative count gives no cells; cast to an unsigned size without the clamp, it would ask for a
// huge vector.
Body::Body(const std::string& name_, int sensorCount_, double sensorScale_, Colour lineColour_,
           Colour fillColour_)
    : Drawable(lineColour_, fillColour_),
      name(name_),
      sensorScale(sensorScale_),
      sensorCount(sensorCount_),
      sensorCells(static_cast<std::size_t>(sensorCount_ > 0 ? sensorCount_ : 0), 0.0) {}

Body::~Body() = default;

void Body::attachToWorld(World&) {}

void Body::collideWithEach(Body* const* others, std::size_t count, ContactList& list) {
    for (std::size_t k = 0; k < count; ++k) PairDispatch::meet(*this, *others[k], list);
}

// A derived collide() has to end in an operation the other body overrides; two defaults would call
// each other without end.
bool Body::collideWithCapsule(Body& capsule, ContactList* list) { return collide(capsule, list); }

bool Body::collideWithDisc(Body& disc, ContactList* list) { return collide(disc, list); }

bool Body::collideWithBorder(Body& border, ContactList* list) { return collide(border, list); }

void Body::computeMass(double) { bodyMass = 1.0; }

void Body::computeInertia() { bodyInertia = 1.0; }

bool Body::isDisc() { return false; }

void Body::integrate(double dt) {
    BodyMotion::movePose(*this, dt);
    updateGeometry();
}

// Goes back one integration at most and leaves the velocities alone.
void Body::restorePreviousPose() {
    position = lastPosition;
    angle = lastAngle;
    updateGeometry();
}

void Body::updateGeometry() {}

void Body::computeFreeVelocity() { BodyMotion::takeFreeVelocity(*this); }

void Body::applyContactForces(const ContactList& list) {
    for (const ContactPoint& p : list.pointsOf(*this)) {
        const double k = (p.sign * p.force) / bodyMass;
        velocity += k * p.normal;
        angularVelocity += (p.sign * p.lever * p.force) / bodyInertia;
    }
    updateSensors(list);
}

void Body::updateSensors(const ContactList& list) {
    if (sensorCount == 0) return;
    for (const ContactPoint& p : list.pointsOf(*this)) senseContact(p);
}

void Body::senseContact(const ContactPoint&) {}

void Body::control() {}

void Body::collideInternal(ContactList&) {}

void Body::clearContacts() {
    firstContactPoint = -1;
    lastContactPoint = -1;
    resetSensors();
}

void Body::resetSensors() {
    if (sensorCount == 0) return;
    for (double& cell : sensorCells) cell = 0.0;
}

void Body::addSolverTerms(ContactSolver& solver, const ContactList& list,
                          const ContactPoint& p) const {
    const int i = p.row;
    const Vector2& r = p.arm;
    const Vector2& n = p.normal;
    for (const ContactPoint& q : list.pointsOf(*this)) {
        // The velocity a unit force at q gives the arm point of p, linear part plus turn. With
        // mass, inertia and sign 1, arm (1, 0), normal (0, 1) and lever 1, u is (0, 2) and p's
        // term against itself is 2.
        const Vector2 u(q.normal.x / bodyMass - r.y * q.lever / bodyInertia,
                        q.normal.y / bodyMass + r.x * q.lever / bodyInertia);
        solver.addTerm(i, q.row, (q.sign * p.sign) * u.dot(n));
    }
    const Vector2 v(velocity.x - r.y * angularVelocity, velocity.y + r.x * angularVelocity);
    solver.addRhs(i, p.sign * v.dot(n));
}

bool Body::pick(const Vector2&, Vector2&, const Body*&) const { return false; }

void Body::saveState(StateBuffer& out) const {
    out.put(position);
    out.put(lastPosition);
    out.put(velocity);
    out.put(angle);
    out.put(lastAngle);
    out.put(angularVelocity);
    out.put(force);
    out.put(torque);
    out.put(box->min);
    out.put(box->max);
    for (double cell : sensorCells) out.put(cell);
}

void Body::restoreState(const StateBuffer& in) {
    position = in.takeVector();
    lastPosition = in.takeVector();
    velocity = in.takeVector();
    angle = in.take();
    lastAngle = in.take();
    angularVelocity = in.take();
    force = in.takeVector();
    torque = in.take();
    // Read in its own statement because argument evaluation order is unspecified: two reads inside
    // the call could swap the corners. Going through placeBox marks a changed box for the broad
    // phase.
    const Vector2 low = in.takeVector();
    placeBox(low, in.takeVector());
    for (double& cell : sensorCells) cell = in.take();
}

Body* Body::part(int) { return nullptr; }

}  // namespace orbilon
