/*
 * Writes a line to a shared log for each call made on the body, so that a test can read back the
 * order of a world's calls. Where the base class has work to do, the line is written first and the
 * call then passed on; drawing, control and both kinds of collision are only logged.
 */
#include "support/ProbeBody.h"

#include <orbilon/model/ContactList.h>
#include <orbilon/model/World.h>

namespace orbilon {

ProbeBody::ProbeBody(const std::string& name, std::vector<std::string>& log_, Vector2 boxMin_,
                     Vector2 boxMax_)
    : Body(name, 0, 1.0, blackColour, transparentColour), log(log_) {
    computeMass(bodyDensity);
    computeInertia();
    setBox(boxMin_, boxMax_);
}

void ProbeBody::setBox(const Vector2& low, const Vector2& high) {
    placeBox(low, high);
}

// The log is held by reference and written to even here, so it must outlive the body.
ProbeBody::~ProbeBody() { log.push_back(name + " destroyed"); }

void ProbeBody::draw(Painter&) { log.push_back(name + " draw"); }

void ProbeBody::attachToWorld(World& world) {
    // The test for an empty list comes first because back() may not be called on one.
    wasListedWhenAttached = !world.bodies().empty() && world.bodies().back().get() == this;
    log.push_back(name + " attach");
}

// Reports no contact whatever the boxes do, and leaves the list untouched.
bool ProbeBody::collide(Body& other, ContactList*) {
    log.push_back(name + " collide " + other.name);
    return false;
}

void ProbeBody::computeFreeVelocity() {
    log.push_back(name + " free");
    Body::computeFreeVelocity();
}

void ProbeBody::applyContactForces(const ContactList& list) {
    log.push_back(name + " apply");
    Body::applyContactForces(list);
}

void ProbeBody::control() { log.push_back(name + " control"); }

void ProbeBody::collideInternal(ContactList&) { log.push_back(name + " internal"); }

void ProbeBody::clearContacts() {
    log.push_back(name + " clear");
    Body::clearContacts();
}

void ProbeBody::integrate(double dt) {
    log.push_back(name + " integrate");
    Body::integrate(dt);
}

}  // namespace orbilon
