#pragma once

// Internal to the library: not installed, not part of its interface.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <orbilon/model/Body.h>
#include <orbilon/model/BodyPair.h>

namespace orbilon {

// Finds the bodies whose boxes overlap (closed boxes: touching counts) and
// hands them out as pairs in pair order, the order the bodies were added.
//
// Bodies of ordinary size are filed in horizontal bands at least as tall as
// the tallest of them, each band in order of box minimum x, so a body meets
// only the bodies of its own band and of the next one up that reach it along
// x: the work per body stays the same however large the world. (A world
// too sparse for bands to pay has one: a plain sweep along x; so has a world
// of a few dozen bodies, whose pairs need no sorting at all.) The few
// bodies far larger than the rest (walls, unbounded boxes) look up the bands
// they cross; a box that holds every banded body meets them all without a
// look. Only the pairs found that way are sorted; they are few.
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
    std::uint32_t sweepNumber(std::size_t k) const { return sweep[k].number; }
    void setSweepNumber(std::size_t k, std::uint32_t number) { sweep[k].number = number; }

private:
    enum Kind : std::uint8_t { banded, large, coveringAll, unplaced };
    // A body's box as of this step, laid out for the sweeps.
    struct Entry {
        double minX;
        double maxX;
        double minY;
        double maxY;
        std::uint32_t number;
        Kind kind;
    };

    void readSweep();
    void chooseSizeLimit();
    void sortSweep();
    void mergeSortSweep();
    void chooseBands();
    void fileBands(ContactList& list);
    void sweepBands();
    void meetLarge();
    void emitPairs();
    void sweepSmallWorld(ContactList& list);
    static void sortByMinX(Entry* begin, Entry* end);
    std::int32_t bandOf(double y) const {
        // Monotonic in y, so boxes ordered along y stay ordered by band; NaN
        // (only from an infinite y with one band) goes to band 0.
        double v = (y - bandOrigin) * bandInverse;
        if (!(v > 0.0)) v = 0.0;
        if (v > lastBand) v = lastBand;
        return static_cast<std::int32_t>(v);
    }
    void pairUp(std::uint32_t a, std::uint32_t b) {
        found.push_back(a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a);
    }

    std::vector<Body*> bodies;
    std::vector<Entry> sweep;             // by box minimum x, with this step's boxes
    std::vector<Entry> sortSpace;
    std::vector<Kind> kinds;              // by body number
    std::vector<Entry> largeBodies;
    std::vector<std::uint32_t> coveringBodies;  // ascending
    std::vector<double> extents;

    // Bodies no wider or taller than this are banded.
    double sizeLimit = 0.0;
    std::size_t sizeLimitBodies = 0;  // how many bodies the limit was chosen for

    // This step's spread of the banded bodies.
    std::size_t bandedCount = 0;
    std::size_t unplacedCount = 0;
    double spreadMinX = 0.0;
    double spreadMinY = 0.0;
    double spreadMaxX = 0.0;
    double spreadMaxY = 0.0;
    double tallest = 0.0;

    double bandOrigin = 0.0;
    double bandInverse = 0.0;
    double lastBand = 0.0;
    std::size_t bandCount = 1;
    std::vector<std::int32_t> bandOfEntry;  // by sweep position, of the banded
    // Band r is entries[bandStart[r], bandEnd[r]), followed by an entry that
    // ends every sweep along it; one more, empty band on top.
    std::vector<std::uint32_t> bandStart;
    std::vector<std::uint32_t> bandEnd;
    std::vector<Entry> entries;
    std::vector<double> reach;              // running maximum of maxX along each band

    std::vector<std::uint64_t> found;       // first << 32 | second
    std::vector<std::uint64_t> partnerMasks;  // in a small world, by first body
    std::vector<BodyPair> pairs;
};

}  // namespace orbilon
