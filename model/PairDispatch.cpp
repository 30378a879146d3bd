/*
 * Each function casts its first body to the concrete type that builds the contact and calls that
 * type's test by qualified name, which binds the call statically instead of through the virtual
 * table. The static_cast checks nothing at run time, so PairDispatch::meet must already have
 * matched the kinds and put the arguments in this order.
 */
#include <orbilon/model/PairDispatch.h>

#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/DiscBody.h>

namespace orbilon {

void PairDispatch::discAndBorder(Body& disc, Body& border, ContactList& list) {
    static_cast<DiscBody&>(disc).DiscBody::collideWithBorder(border, &list);
}

void PairDispatch::discAndDisc(Body& disc, Body& other, ContactList& list) {
    static_cast<DiscBody&>(disc).DiscBody::collideWithDisc(other, &list);
}

void PairDispatch::capsuleAndBorder(Body& capsule, Body& border, ContactList& list) {
    static_cast<CapsuleBody&>(capsule).CapsuleBody::collideWithBorder(border, &list);
}

void PairDispatch::capsuleAndDisc(Body& capsule, Body& disc, ContactList& list) {
    static_cast<CapsuleBody&>(capsule).CapsuleBody::collideWithDisc(disc, &list);
}

void PairDispatch::capsuleAndCapsule(Body& capsule, Body& other, ContactList& list) {
    static_cast<CapsuleBody&>(capsule).CapsuleBody::collideWithCapsule(other, &list);
}

}  // namespace orbilon
