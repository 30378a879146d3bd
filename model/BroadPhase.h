#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Body.h"
#include "model/BodyPair.h"

// Finds the bodies whose boxes overlap (closed boxes: touching counts) and
// hands them out as pairs in pair order, the order the bodies were added.
//
// In a world of a few dozen bodies every pair is compared. Otherwise bodies
// of ordinary size are filed in a grid of square cells about twice as
// wide as the median body, so each meets only its neighbours however large
// the world; the few bodies far larger than the rest (walls, unbounded boxes)
// are compared with the others directly. Each pair is met in one cell only,
// and each body's partners come out in order, so no list of pairs is sorted.
//
// The bodies are also kept in a list sorted by box minimum x whose order
// carries over from step to step (equal keys keep their order): it is the
// order of the bodies' own internal contacts.
class BroadPhase {
public:
    // The next body, numbered after those added before.
    void add(Body& body);

    // Sorts the sweep list, has every body collide its own parts in the
    // sweep list's order, and returns the overlapping pairs in pair order.
    const std::vector<BodyPair>& findPairs(ContactList& list);

    // Every body, by box minimum x, as of the last findPairs; bodies added
    // since are at the end in the order added.
    std::vector<Body*> sweepOrder() const;

    // The sweep list entry by entry as body numbers, so that a saved world
    // can carry its order over.
    std::uint32_t sweepNumber(std::size_t k) const { return sweep[k]; }
    void setSweepNumber(std::size_t k, std::uint32_t number) { sweep[k] = number; }

private:
    struct Box {
        double minX;
        double minY;
        double maxX;
        double maxY;
    };
    // Cells a box covers, clipped to the grid: columns and rows, inclusive.
    struct Span {
        std::int32_t column0;
        std::int32_t column1;
        std::int32_t row0;
        std::int32_t row1;
    };
    enum Kind : std::uint8_t { filed, large, unplaced };

    void readBoxes();
    void compareAllPairs();
    void sortSweep();
    void chooseCellSize();
    void buildGrid();
    void collectFromGrid(std::uint32_t a, const Span& span);
    void collectLarge(std::uint32_t a);
    Span spanOf(const Box& box) const;
    bool overlap(std::uint32_t a, std::uint32_t b) const {
        const Box& p = boxes[a];
        const Box& q = boxes[b];
        return q.minX <= p.maxX && p.minX <= q.maxX && q.minY <= p.maxY && p.minY <= q.maxY;
    }

    std::vector<Body*> bodies;
    std::vector<Box> boxes;               // this step's, by body number
    std::vector<std::uint32_t> sweep;     // body numbers by box minimum x
    std::vector<std::uint32_t> sortSpace;
    std::vector<Kind> kinds;
    std::vector<Span> spans;              // of the filed bodies
    std::vector<std::uint32_t> largeBodies;
    std::vector<double> extents;

    double cellSize = 1.0;
    std::size_t cellSizeBodies = 0;       // how many bodies the cell size was chosen for
    double originX = 0.0;
    double originY = 0.0;
    double boundsMaxX = 0.0;
    double boundsMaxY = 0.0;
    double inverseCell = 1.0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::size_t filedCount = 0;
    std::vector<std::uint32_t> cellStart;   // per cell, into cellBodies; one more at the end
    std::vector<std::uint32_t> cellBodies;  // each cell's bodies in ascending number

    std::vector<std::uint32_t> partners;
    std::vector<BodyPair> pairs;
};
