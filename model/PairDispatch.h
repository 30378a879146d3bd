#pragma once

// Internal to the library: not installed, not part of its interface.

#include <orbilon/model/Body.h>

namespace orbilon {

class ContactList;

// Hands a pair of the broad phase to its pair test. For bodies whose kind the
// world knows (Body::kind) it goes straight to the test that first.collide()
// would reach through the virtual hand-overs, and passes over the pairs that
// test nothing (two walls); any other pair goes through collide().
class PairDispatch {
public:
    // `first` comes before `second` in the body order. Inline: every pair
    // of every step comes through here.
    static void meet(Body& first, Body& second, ContactList& list);

private:
    using Kind = Body::Kind;
    static constexpr int code(Kind first, Kind second);

    // Where the virtual hand-overs end for each pair of kinds: the test of
    // the kind that builds the contact, called on the object of that kind.
    static void discAndBorder(Body& disc, Body& border, ContactList& list);
    static void discAndDisc(Body& disc, Body& other, ContactList& list);
    static void capsuleAndBorder(Body& capsule, Body& border, ContactList& list);
    static void capsuleAndDisc(Body& capsule, Body& disc, ContactList& list);
    static void capsuleAndCapsule(Body& capsule, Body& other, ContactList& list);
};

constexpr int PairDispatch::code(Kind first, Kind second) {
    return static_cast<int>(first) * 5 + static_cast<int>(second);
}

[[gnu::always_inline]] inline void PairDispatch::meet(Body& first, Body& second, ContactList& list) {
    switch (code(first.kind(), second.kind())) {
        case code(Kind::border, Kind::border): return;  // walls never touch
        case code(Kind::border, Kind::disc): discAndBorder(second, first, list); return;
        case code(Kind::disc, Kind::border): discAndBorder(first, second, list); return;
        case code(Kind::border, Kind::capsule): capsuleAndBorder(second, first, list); return;
        case code(Kind::capsule, Kind::border): capsuleAndBorder(first, second, list); return;
        // Of two of a kind, the second runs its test with the first.
        case code(Kind::disc, Kind::disc): discAndDisc(second, first, list); return;
        case code(Kind::capsule, Kind::capsule): capsuleAndCapsule(second, first, list); return;
        case code(Kind::disc, Kind::capsule): capsuleAndDisc(second, first, list); return;
        case code(Kind::capsule, Kind::disc): capsuleAndDisc(first, second, list); return;
        // A body that hands pairs over meets the other through its own
        // test for the other's kind.
        case code(Kind::handsOver, Kind::disc): first.collideWithDisc(second, &list); return;
        case code(Kind::disc, Kind::handsOver): second.collideWithDisc(first, &list); return;
        case code(Kind::handsOver, Kind::capsule): first.collideWithCapsule(second, &list); return;
        case code(Kind::capsule, Kind::handsOver): second.collideWithCapsule(first, &list); return;
        case code(Kind::handsOver, Kind::border): first.collideWithBorder(second, &list); return;
        case code(Kind::border, Kind::handsOver): second.collideWithBorder(first, &list); return;
        default: first.collide(second, &list); return;
    }
}

}  // namespace orbilon
