#pragma once

#include <cstddef>

#include <orbilon/model/Body.h>

namespace orbilon {

// What tests set by hand that a world or the body itself otherwise sets: a
// body's place in the broad phase's order, a sensor cell to draw, a parent.
struct BodyTestAccess {
    static void setWorldIndex(Body& body, std::size_t index) { body.indexInWorld = index; }
    static void setSensor(Body& body, std::size_t cell, double value) {
        body.sensorCells[cell] = value;
    }
    static void setParent(Body& body, Body* parent) { body.parentBody = parent; }
    // The kind the body's class declared, as World::addBody takes it.
    static void takeKind(Body& body) { body.exactKind = body.declaredKind; }
};

}  // namespace orbilon
