#pragma once

// Internal to the library: not installed, not part of its interface.

#include <orbilon/model/ContactPoint.h>

namespace orbilon {

// One or two points sharing a normal, held by value.
struct ContactPair {
    ContactPair() = default;
    ContactPair(const ContactPoint& first_, const ContactPoint& second_, double overlap_)
        : first(first_), second(second_), twoSided(true), overlap(overlap_) {}
    ContactPair(const ContactPoint& first_, double overlap_) : first(first_), overlap(overlap_) {}

    ContactPoint first;
    ContactPoint second;    // unused in a one-sided pair
    bool twoSided = false;  // whether `second` is one of the pair's points
    double force = 0.0;
    double overlap = 0.0;
    int row = 0;
};

}  // namespace orbilon
