/*
 * Runs each phase of a step over its own list, so that bodies a phase does nothing for are left
 * out up front. Bodies are sorted into the lists once, when added, by a kind that is copied then
 * and not read again. Known kinds get direct code, the rest their virtual operations. Free
 * velocities must be computed before contact forces are applied, since they overwrite the velocity
 * that integration then uses.
 */
#include <orbilon/model/BodyPhases.h>

#include <orbilon/model/BodyMotion.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/DiscBody.h>

namespace orbilon {

using Kind = Body::Kind;

void BodyPhases::add(Body& body) {
    const Kind kind = body.kind();
    const Entry entry{&body, kind};
    const bool moves = kind == Kind::disc || kind == Kind::capsule;
    if (virtualOnly(kind)) {
        clearing.push_back(entry);
        controlling.push_back(entry);
    } else if (body.sensorCount > 0) {
        clearing.push_back(entry);
    }
    // A border enters none of these three, and without sensors it is in no list at all.
    if (virtualOnly(kind) || moves) {
        freeing.push_back(entry);
        pushing.push_back(entry);
        moving.push_back(entry);
    }
}

void BodyPhases::clearContacts() {
    for (const Entry& e : clearing) {
        if (virtualOnly(e.kind)) {
            e.body->clearContacts();
        } else {
            e.body->Body::resetSensors();
        }
    }
}

void BodyPhases::computeFreeVelocities() {
    for (const Entry& e : freeing) {
        if (virtualOnly(e.kind)) {
            e.body->computeFreeVelocity();
        } else {
            BodyMotion::takeFreeVelocity(*e.body);
        }
    }
}

// A disc or capsule without points this step has nothing to add and no cell
// to fill.
void BodyPhases::applyContactForces(const ContactList& list) {
    for (const Entry& e : pushing) {
        if (virtualOnly(e.kind)) {
            e.body->applyContactForces(list);
        } else if (list.hasPointsOf(*e.body)) {
            // Only the outer call skips dispatch; the sensor update inside it is still virtual.
            e.body->Body::applyContactForces(list);
        }
    }
}

void BodyPhases::control() {
    for (const Entry& e : controlling) e.body->control();
}

// A disc or capsule that stands still, with the box made for its pose,
// keeps both as they are.
void BodyPhases::integrate(double dt) {
    for (const Entry& e : moving) {
        switch (e.kind) {
            case Kind::disc: {
                // The cast relies on this kind being given only to objects of exactly this class,
                // as does the qualified updateGeometry below, which would miss an override.
                auto& disc = static_cast<DiscBody&>(*e.body);
                if (BodyMotion::standsStill(disc) && disc.boxFitsPose()) {
                    // Still records the pose as the previous one, which would otherwise stay a
                    // move behind.
                    BodyMotion::keepPose(disc);
                    break;
                }
                BodyMotion::movePose(disc, dt);
                disc.DiscBody::updateGeometry();
                break;
            }
            case Kind::capsule: {
                auto& capsule = static_cast<CapsuleBody&>(*e.body);
                if (BodyMotion::standsStill(capsule) && capsule.boxFitsPose()) {
                    BodyMotion::keepPose(capsule);
                    break;
                }
                BodyMotion::movePose(capsule, dt);
                capsule.CapsuleBody::updateGeometry();
                break;
            }
            default: e.body->integrate(dt); break;
        }
    }
}

}  // namespace orbilon
