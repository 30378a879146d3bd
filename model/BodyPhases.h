#pragma once

// Internal to the library: not installed, not part of its interface.

#include <vector>

#include <orbilon/model/Body.h>

namespace orbilon {

class ContactList;

// The world's per-body phases of a step, each over the bodies in the order
// added. A body whose kind the world knows (Body::kind) is moved by the
// phase's own code for that kind, and passed over where its operation does
// nothing (a wall never moves, a disc has no control); any other body gets
// its virtual operation.
class BodyPhases {
public:
    // The next body, after the world has set its kind.
    void add(Body& body);

    // Each body forgets its contacts; the bodies of known kinds need only
    // their sensors cleared, since the contact list forgets their points.
    void clearContacts();
    void computeFreeVelocities();
    void applyContactForces(const ContactList& list);
    void control();
    void integrate(double dt);

private:
    struct Entry {
        Body* body;
        Body::Kind kind;
    };
    static bool virtualOnly(Body::Kind kind) {
        return kind == Body::Kind::other || kind == Body::Kind::handsOver;
    }

    // The bodies each phase has work for.
    std::vector<Entry> clearing;
    std::vector<Entry> freeing;
    std::vector<Entry> pushing;
    std::vector<Entry> controlling;
    std::vector<Entry> moving;
};

}  // namespace orbilon
