#pragma once

#include "math/Vector2.h"

class Body;

// One body's side of a contact. Made on the heap by a pair test; from the end
// of its construction it belongs to its owner's contactPoints.
class ContactPoint {
public:
    // As the constructors, but in the storage of a point its owner has
    // cleared, when there is one: a step's pair tests then allocate nothing.
    static ContactPoint* make(Body& body, int sign, const Vector2& arm, const Vector2& normal,
                              int cell);
    static ContactPoint* make(Body& body, int sign, const Vector2& arm, const Vector2& normal,
                              int cell, int endCell);

    // Single-cell form.
    ContactPoint(Body& body, int sign, const Vector2& arm, const Vector2& normal, int cell);
    // Cell-span form: reports to the cells from `cell` to `endCell`.
    ContactPoint(Body& body, int sign, const Vector2& arm, const Vector2& normal, int cell,
                 int endCell);
    virtual ~ContactPoint();

    ContactPoint(const ContactPoint&) = delete;
    ContactPoint& operator=(const ContactPoint&) = delete;

    int sign;
    int kind;  // 0: one sensor cell; 1: a span of cells
    Vector2 arm;
    Vector2 normal;
    double lever;
    int cell;
    int endCell;  // -1 in a single-cell point
    Body* owner;
    Body* body;
    double force;
    int row;

private:
    static constexpr int singleCell = 0;
    static constexpr int cellSpan = 1;
    static constexpr int noCell = -1;

    static ContactPoint* make(Body& body, int sign, const Vector2& arm, const Vector2& normal,
                              int kind, int cell, int endCell);
    ContactPoint(Body& body, int sign, const Vector2& arm, const Vector2& normal, int kind,
                 int cell, int endCell);
    // A cleared point of the owner's, destroyed; null when there is none.
    static void* spareStorage(Body& body);
    void fileWithOwner();
};
