#pragma once

#include "bodies/Body.h"

// Two bodies of the broad phase, `first` before `second` in the order the
// world received them. Pairs compare by first, then second.
struct BodyPair {
    Body* first;
    Body* second;

    BodyPair(Body* a, Body* b)
        : first(a->worldIndex <= b->worldIndex ? a : b),
          second(a->worldIndex <= b->worldIndex ? b : a) {}

    bool operator<(const BodyPair& o) const {
        if (first->worldIndex != o.first->worldIndex)
            return first->worldIndex < o.first->worldIndex;
        return second->worldIndex < o.second->worldIndex;
    }
    bool operator==(const BodyPair& o) const { return first == o.first && second == o.second; }
};
