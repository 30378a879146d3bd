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
// order of the bodies' own internal contacts. The list holds the bodies'
// boxes themselves: a body sets its box in place, and a small world's sweep
// reads the list as it is.
class BroadPhase {
public:
    BroadPhase() = default;
    BroadPhase(const BroadPhase&) = delete;
    BroadPhase& operator=(const BroadPhase&) = delete;
    // The bodies' boxes go back to the bodies.
    ~BroadPhase();

    // The next body, numbered after those added before. Its box moves into
    // the sweep list.
    void add(Body& body);

    // Sorts the sweep list, has every body collide its own parts in the
    // sweep list's order, and finds the pairs whose boxes overlap.
    void find(ContactList& list);
    // Hands each pair the last find() found to meet(first, second), in pair
    // order, but for pairs of two walls (exactly BorderBody), which never
    // touch. A body that hands pairs over (Body::Kind::handsOver) gets the
    // partners numbered after it all at once, through
    // meetEach(first, partners, count).
    template <typename Meet, typename MeetEach>
    void forEachPair(Meet&& meet, MeetEach&& meetEach);

    // The pairs found by findPairs, valid until the next call.
    class Pairs {
    public:
        Pairs(const BodyPair* begin, const BodyPair* end) : first(begin), last(end) {}
        const BodyPair* begin() const { return first; }
        const BodyPair* end() const { return last; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }

    private:
        const BodyPair* first;
        const BodyPair* last;
    };
    // find(), then the pairs as a list.
    Pairs findPairs(ContactList& list);

    // Every body, by box minimum x, as of the last find(); bodies added
    // since are at the end in the order added.
    std::vector<Body*> sweepOrder() const;

    // The sweep list entry by entry as body numbers, so that a saved world
    // can carry its order over. setSweepOrder takes one number per body,
    // each once; the boxes keep their values.
    std::uint32_t sweepNumber(std::size_t k) const { return sweep[k].number; }
    void setSweepOrder(const std::uint32_t* numbers);

private:
    // A body's box where the body keeps it.
    struct SweepEntry {
        Body::Box box;
        std::uint32_t number;
    };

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

    void makeRoom();
    void readSweep();
    void chooseSizeLimit();
    void sortSweep();
    void mergeSortSweep();
    // Points each body at its box, from sweep list entry `from` on.
    void rehome(std::size_t from);
    void chooseBands();
    void fileBands(ContactList& list);
    void sweepBands();
    void meetLarge();
    void emitPairs();
    void findInSmallWorld(ContactList& list);
    void sweepAll();
    std::uint64_t takeMovedBoxes();
    void meetAgain(std::size_t c);
    void listInternalBodies();
    void dropWallPairs(std::uint64_t of);
    bool keptBoxesMeet(std::size_t a, std::size_t b) const;
    void sweepSmallWorld(const SweepEntry* order, std::size_t count);
    void listSmallWorldPairs();
    Pairs foundPairs() const { return Pairs(pairs.data(), pairs.data() + pairCount); }
    static void sortByMinX(Entry* begin, Entry* end);
    static void sortByMinX(SweepEntry* begin, SweepEntry* end);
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
    std::vector<SweepEntry> sweep;        // by box minimum x
    std::vector<SweepEntry> sortSpace;
    bool sweepHasNaN = false;             // a box minimum x that is not a number
    std::vector<Kind> kindAt;             // a large world's kinds by sweep position
    std::vector<Kind> kinds;              // by body number
    std::vector<char> collidesInternally;  // by body number: may have internal contacts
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
    std::vector<BodyPair> pairs;            // the first pairCount: a large world's pairs
    std::size_t pairCount = 0;

    // A small world (up to 64 bodies) marks each pair it finds as a bit of
    // its first body's word, for the partner numbered after it; but for two
    // walls, whose pairs findPairs() adds when it lists them.
    bool smallWorld = false;
    std::vector<std::uint64_t> partnerMasks;  // by first body
    std::vector<SweepEntry> placedSweep;      // the boxes with a minimum x, when some have none
    // Whether the words hold the pairs of keptBoxes, by body number.
    bool pairsKept = false;
    std::vector<Body::Box> keptBoxes;
    std::uint64_t movedBodies = 0;  // a bit for each body whose box changed since
    std::vector<char> walls;        // by body number
    std::vector<char> meetsMany;    // by body number: hands pairs over
    std::vector<Body*> partnerList;  // a body's partners, for meetEach
    // The bodies with internal contacts in sweep order, made again when the
    // order changes.
    std::vector<Body*> internalBodies;
    bool sweepReordered = true;
    std::uint64_t wallBodies = 0;   // a bit for each wall of a small world
};

template <typename Meet, typename MeetEach>
void BroadPhase::forEachPair(Meet&& meet, MeetEach&& meetEach) {
    Body* const* const body = bodies.data();
    Body** const partners = partnerList.data();
    const char* const many = meetsMany.data();
    if (!smallWorld) {
        const BodyPair* const end = pairs.data() + pairCount;
        for (const BodyPair* p = pairs.data(); p != end;) {
            const std::uint64_t first = p->order >> 32;
            if (many[first]) {
                std::size_t n = 0;
                for (; p != end && (p->order >> 32) == first; ++p) partners[n++] = p->second;
                meetEach(*body[first], partners, n);
                continue;
            }
            if (!(walls[first] && walls[p->order & 0xffffffffu])) meet(*p->first, *p->second);
            ++p;
        }
        return;
    }
    const std::uint64_t* const mask = partnerMasks.data();
    const std::size_t count = bodies.size();
    for (std::size_t a = 0; a < count; ++a) {
        std::uint64_t m = mask[a];
        if (m == 0) continue;
        if (many[a]) {
            std::size_t n = 0;
            for (; m != 0; m &= m - 1) partners[n++] = body[__builtin_ctzll(m)];
            meetEach(*body[a], partners, n);
            continue;
        }
        for (; m != 0; m &= m - 1) meet(*body[a], *body[__builtin_ctzll(m)]);
    }
}

}  // namespace orbilon
