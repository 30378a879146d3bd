#pragma once

// Internal to the library: not installed, not part of its interface.

#include <cstdint>

#include <orbilon/model/Body.h>

namespace orbilon {

// Two bodies of the broad phase, `first` before `second` in the order the
// world received them. Pairs compare by first, then second; the comparison
// key is packed once so that sorting and searching touch no body.
struct BodyPair {
    Body* first;
    Body* second;
    std::uint64_t order;

    // Storage to be filled in.
    BodyPair() = default;
    BodyPair(Body* a, Body* b) {
        const bool inOrder = a->worldIndex() <= b->worldIndex();
        first = inOrder ? a : b;
        second = inOrder ? b : a;
        order = (static_cast<std::uint64_t>(first->worldIndex()) << 32) |
                static_cast<std::uint64_t>(second->worldIndex());
    }

    // Already in order, as `first`'s and `second`'s numbers say.
    BodyPair(Body* first_, Body* second_, std::uint64_t firstNumber, std::uint64_t secondNumber)
        : first(first_), second(second_), order((firstNumber << 32) | secondNumber) {}

    bool operator<(const BodyPair& o) const { return order < o.order; }
    bool operator==(const BodyPair& o) const { return order == o.order; }
};

}  // namespace orbilon
