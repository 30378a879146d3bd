#pragma once

#include <vector>

class ContactPoint;

// One or two points sharing a normal; the pair does not own its points.
struct ContactPair {
    ContactPoint* first = nullptr;
    ContactPoint* second = nullptr;  // null for a one-sided pair
    double force = 0.0;
    double overlap = 0.0;
    int row = 0;

    ContactPair() = default;
    ContactPair(ContactPoint* first_, ContactPoint* second_, double overlap_)
        : first(first_), second(second_), force(0.0), overlap(overlap_), row(0) {}
};

using ContactList = std::vector<ContactPair>;
