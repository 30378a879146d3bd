#pragma once

#include <cstddef>

#include <orbilon/model/Body.h>

namespace orbilon {

// What a test of the broad phase sets by hand that a world otherwise sets.
struct BodyTestAccess {
    static void setWorldIndex(Body& body, std::size_t index) { body.indexInWorld = index; }
};

}  // namespace orbilon
