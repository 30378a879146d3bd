#include <orbilon/model/BroadPhase.h>
#include <orbilon/model/ContactList.h>

#include <algorithm>
#include <cmath>

namespace orbilon {

namespace {
// A body no wider and no taller than this many times the median body is
// banded; the rest are met directly.
constexpr double largeFactor = 8.0;
// A band is this much taller than the tallest banded body, so that rounding
// never spreads one of them over three bands (such a body would be met
// directly, which is right but slower).
constexpr double bandSlack = 1.0 + 1.0 / 1024.0;
// Bands are used once a body's strip along x, the bodies a sweep over the
// whole world would meet, holds more than this many on average.
constexpr double stripForBands = 2.0;
// Insertion sort moves allowed per entry before the rest goes to merge sort.
constexpr std::size_t movesPerEntry = 4;
constexpr std::size_t spareEntries = 64;
// Up to this many bodies, a bit of one word per body stands for each partner.
constexpr std::size_t maskBodies = 64;
// More moved bodies than this in a small world are met by a sweep over all.
constexpr int maxMovedBodies = 8;
// Room for this many pairs per body, more than a crowded step has.
constexpr std::size_t pairsPerBody = 4;

// A box that is not a number compares with nothing, so meets nothing.
inline bool anyNaN(double x0, double y0, double x1, double y1) {
    return std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1);
}
}  // namespace

BroadPhase::~BroadPhase() {
    for (SweepEntry& e : sweep) {
        Body& body = *bodies[e.number];
        body.ownBox = e.box;
        body.box = &body.ownBox;
        body.movedWord = &body.ownMoved;
        body.movedBit = 1;
    }
}

void BroadPhase::add(Body& body) {
    const auto number = static_cast<std::uint32_t>(bodies.size());
    bodies.push_back(&body);
    // Discs, capsules and walls of exactly their class have no parts.
    const Body::Kind kind = body.kind();
    collidesInternally.push_back(kind == Body::Kind::other || kind == Body::Kind::handsOver);
    walls.push_back(kind == Body::Kind::border);
    meetsMany.push_back(kind == Body::Kind::handsOver);
    partnerList.push_back(nullptr);
    if (kind == Body::Kind::border && number < maskBodies) wallBodies |= std::uint64_t{1} << number;
    internalBodies.reserve(bodies.size());
    const bool grows = sweep.size() == sweep.capacity();
    sweep.push_back(SweepEntry{*body.box, number});
    // A large world's bodies share the last word.
    body.movedWord = &movedBodies;
    body.movedBit = number < maskBodies ? std::uint64_t{1} << number : 0;
    sortSpace.resize(sweep.size());
    rehome(grows ? 0 : sweep.size() - 1);
}

void BroadPhase::rehome(std::size_t from) {
    pairsKept = false;
    sweepReordered = true;
    for (std::size_t k = from; k < sweep.size(); ++k) bodies[sweep[k].number]->box = &sweep[k].box;
}

void BroadPhase::setSweepOrder(const std::uint32_t* numbers) {
    const std::size_t count = sweep.size();
    for (const SweepEntry& e : sweep) sortSpace[e.number] = e;
    for (std::size_t k = 0; k < count; ++k) sweep[k] = sortSpace[numbers[k]];
    rehome(0);
}

std::vector<Body*> BroadPhase::sweepOrder() const {
    std::vector<Body*> order;
    order.reserve(sweep.size());
    for (const SweepEntry& e : sweep) order.push_back(bodies[e.number]);
    return order;
}

void BroadPhase::find(ContactList& list) {
    const std::size_t count = bodies.size();
    if (partnerMasks.size() != count) makeRoom();
    smallWorld = count <= maskBodies;
    if (smallWorld) {
        findInSmallWorld(list);
        return;
    }
    pairsKept = false;
    sortSweep();
    found.clear();
    readSweep();
    chooseBands();
    fileBands(list);
    sweepBands();
    meetLarge();
    std::sort(found.begin(), found.end());
    emitPairs();
}

BroadPhase::Pairs BroadPhase::findPairs(ContactList& list) {
    find(list);
    if (smallWorld) listSmallWorldPairs();
    return foundPairs();
}

// The median box's larger side sets which bodies are banded: bodies keep
// their sizes (a capsule's box turns with it, within a factor), so this is
// chosen again only when bodies are added.
void BroadPhase::chooseSizeLimit() {
    sizeLimitBodies = bodies.size();
    extents.clear();
    for (const Body* body : bodies) {
        const double extent =
            std::max(body->boxMax().x - body->boxMin().x, body->boxMax().y - body->boxMin().y);
        if (std::isfinite(extent)) extents.push_back(extent);
    }
    sizeLimit = 0.0;
    if (extents.empty()) return;
    const auto middle = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
    std::nth_element(extents.begin(), middle, extents.end());
    sizeLimit = largeFactor * *middle;
}

// Storage for this many bodies, made when bodies were added.
void BroadPhase::makeRoom() {
    const std::size_t count = bodies.size();
    kinds.resize(count);
    partnerMasks.resize(count);
    sortSpace.resize(count);
    placedSweep.resize(count);
    keptBoxes.resize(count);
    kindAt.resize(count);
    bandOfEntry.resize(count);
    bandStart.resize(count + 2);
    bandEnd.resize(count + 2);
    entries.resize(2 * count + 2);
    reach.resize(2 * count + 2);
    largeBodies.reserve(count);
    coveringBodies.reserve(count);
    extents.reserve(count);
    found.reserve(pairsPerBody * count + spareEntries);
    pairs.resize(count <= maskBodies ? count * (count - 1) / 2 + 1
                                     : pairsPerBody * count + spareEntries);
}

// Reads this step's boxes in sweep order and sorts out which bodies are
// banded.
void BroadPhase::readSweep() {
    const std::size_t count = sweep.size();
    if (sizeLimitBodies != count) chooseSizeLimit();

    largeBodies.clear();
    std::size_t banded_ = 0;
    std::size_t unplaced_ = 0;
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    double highest = 0.0;
    const double limit = sizeLimit;
    const SweepEntry* const s = sweep.data();
    Kind* const at = kindAt.data();
    Kind* const kind = kinds.data();
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t number = s[k].number;
        const Body::Box& b = s[k].box;
        const double x0 = b.min.x;
        const double y0 = b.min.y;
        const double x1 = b.max.x;
        const double y1 = b.max.y;
        const double width = x1 - x0;
        const double height = y1 - y0;
        Kind kd = banded;
        // False for a box with any NaN in it.
        if (width <= limit && height <= limit) {
            ++banded_;
            minX = std::min(minX, x0);
            minY = std::min(minY, y0);
            maxX = std::max(maxX, x1);
            maxY = std::max(maxY, y1);
            highest = std::max(highest, height);
        } else if (anyNaN(x0, y0, x1, y1)) {
            kd = unplaced;
            ++unplaced_;
        } else {
            kd = large;
            largeBodies.push_back(Entry{x0, x1, y0, y1, number, large});
        }
        at[k] = kd;
        kind[number] = kd;
    }
    bandedCount = banded_;
    unplacedCount = unplaced_;
    spreadMinX = minX;
    spreadMinY = minY;
    spreadMaxX = maxX;
    spreadMaxY = maxY;
    tallest = highest;
}

// Straight insertion sort, stable, for a list that is nearly sorted already.
// When the entries have to move far (the first step, or bodies that jumped)
// the rest is left to a stable merge sort; a stable sort has one result
// whichever way it gets there. A key that is not a number stops every entry
// behind it; it is noted, for the sweeps.
void BroadPhase::sortSweep() {
    const std::size_t count = sweep.size();
    SweepEntry* const s = sweep.data();
    const std::size_t budget = movesPerEntry * count + spareEntries;
    std::size_t moves = 0;
    bool notANumber = count == 1 && std::isnan(s[0].box.min.x);
    for (std::size_t k = 1; k < count; ++k) {
        const double key = s[k].box.min.x;
        if (s[k - 1].box.min.x <= key) continue;
        if (std::isnan(key) || std::isnan(s[k - 1].box.min.x)) {
            notANumber = true;
            continue;
        }
        const SweepEntry e = s[k];
        std::size_t j = k;
        while (j > 0 && s[j - 1].box.min.x > key) {
            s[j] = s[j - 1];
            --j;
        }
        s[j] = e;
        sweepReordered = true;
        moves += k - j;
        if (moves > budget) {
            mergeSortSweep();
            rehome(0);
            sweepHasNaN = std::any_of(sweep.begin(), sweep.end(),
                                      [](const SweepEntry& f) { return std::isnan(f.box.min.x); });
            return;
        }
        for (std::size_t i = j; i <= k; ++i) bodies[s[i].number]->box = &s[i].box;
    }
    sweepHasNaN = notANumber;
}

// Bottom-up; taking the left run's entry on equal keys keeps it stable.
void BroadPhase::mergeSortSweep() {
    const std::size_t count = sweep.size();
    std::vector<SweepEntry>* from = &sweep;
    std::vector<SweepEntry>* to = &sortSpace;
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t lo = 0; lo < count; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, count);
            const std::size_t hi = std::min(lo + 2 * width, count);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if ((*from)[j].box.min.x < (*from)[i].box.min.x) {
                    (*to)[k++] = (*from)[j++];
                } else {
                    (*to)[k++] = (*from)[i++];
                }
            }
            while (i < mid) (*to)[k++] = (*from)[i++];
            while (j < hi) (*to)[k++] = (*from)[j++];
        }
        std::swap(from, to);
    }
    if (from != &sweep) sweep.swap(sortSpace);
}

// Bands from the lowest box to the highest, each a little taller than the
// tallest banded box, and no more bands than banded bodies. Any choice finds
// the same pairs; this one keeps each band's sweep short.
void BroadPhase::chooseBands() {
    bandCount = 1;
    bandOrigin = spreadMinY;
    bandInverse = 0.0;
    lastBand = 0.0;
    if (bandedCount == 0) return;
    const double span = spreadMaxY - spreadMinY;
    const double height = tallest * bandSlack;
    if (!(span > 0.0 && std::isfinite(span) && height > 0.0)) return;
    // Bands pay only where one sweep along x would meet many bodies.
    const double strip = static_cast<double>(bandedCount) * height / (spreadMaxX - spreadMinX);
    if (!(strip > stripForBands)) return;
    const double maxBands = static_cast<double>(bandedCount);
    double bands = std::floor(span / height) + 1.0;
    double inverse = 1.0 / height;
    if (!(bands <= maxBands)) {
        bands = maxBands;
        inverse = (maxBands - 1.0) / span;
    }
    if (bands < 2.0) return;
    bandInverse = inverse;
    lastBand = bands - 1.0;
    bandCount = static_cast<std::size_t>(bands);
}

// Files the banded bodies band by band in sweep order, so each band is
// sorted by box minimum x; bodies collide their own parts on the way.
void BroadPhase::fileBands(ContactList& list) {
    const std::size_t count = sweep.size();
    const SweepEntry* const s = sweep.data();
    Kind* const at = kindAt.data();
    std::int32_t* bandOfK = bandOfEntry.data();
    std::uint32_t* start = bandStart.data();
    std::uint32_t* end = bandEnd.data();
    std::fill(end, end + bandCount + 1, 0u);
    for (std::size_t k = 0; k < count; ++k) {
        if (at[k] != banded) continue;
        const Body::Box& b = s[k].box;
        const std::int32_t band = bandOf(b.min.y);
        if (bandOf(b.max.y) > band + 1) {
            // Reaches past the next band up: met directly instead.
            at[k] = large;
            kinds[s[k].number] = large;
            largeBodies.push_back(Entry{b.min.x, b.max.x, b.min.y, b.max.y, s[k].number, large});
            --bandedCount;
            continue;
        }
        bandOfK[k] = band;
        ++end[band];
    }
    // Each band, the empty one on top too, is followed by its end entry.
    std::uint32_t next = 0;
    for (std::size_t r = 0; r <= bandCount; ++r) {
        start[r] = next;
        next += end[r] + 1;
        end[r] = start[r];
    }

    Entry* out = entries.data();
    const char* const internal = collidesInternally.data();
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t number = s[k].number;
        if (internal[number]) bodies[number]->collideInternal(list);
        if (at[k] == banded) {
            const Body::Box& b = s[k].box;
            out[end[bandOfK[k]]++] = Entry{b.min.x, b.max.x, b.min.y, b.max.y, number, banded};
        }
    }
    if (unplacedCount > 0) {
        for (std::size_t r = 0; r < bandCount; ++r) sortByMinX(out + start[r], out + end[r]);
    }
    const Entry last{HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL, 0, unplaced};
    for (std::size_t r = 0; r <= bandCount; ++r) out[end[r]] = last;
}

namespace {
// Stable insertion sort by box minimum x.
template <typename E, typename Key>
void insertionSort(E* begin, E* end, Key key) {
    for (E* i = begin + (begin != end ? 1 : 0); i < end; ++i) {
        const E e = *i;
        E* j = i;
        while (j != begin && key(*(j - 1)) > key(e)) {
            *j = *(j - 1);
            --j;
        }
        *j = e;
    }
}
}  // namespace

// A box that is not a number stops the sweep list's insertion sort, so the
// entries on either side of it are each in order but not together.
void BroadPhase::sortByMinX(Entry* begin, Entry* end) {
    insertionSort(begin, end, [](const Entry& e) { return e.minX; });
}

void BroadPhase::sortByMinX(SweepEntry* begin, SweepEntry* end) {
    insertionSort(begin, end, [](const SweepEntry& e) { return e.box.min.x; });
}

// Few bodies: each pair found is marked in a bit of its first body's word,
// which hands the pairs out in order unsorted. Most bodies stand still most
// of the time (a body moves only while something pushes it), so the words
// are kept from step to step: only a body whose box changed meets the others
// again, and when none did, the boxes are read once and nothing else is done.
void BroadPhase::findInSmallWorld(ContactList& list) {
    if (!pairsKept) {
        sortSweep();
        sweepAll();
    } else if (const std::uint64_t moved = takeMovedBoxes(); moved != 0) {
        sortSweep();
        if (__builtin_popcountll(moved) > maxMovedBodies) {
            sweepAll();
        } else {
            for (std::uint64_t m = moved; m != 0; m &= m - 1) meetAgain(static_cast<std::size_t>(__builtin_ctzll(m)));
        }
    }
    if (sweepReordered) listInternalBodies();
    for (Body* body : internalBodies) body->collideInternal(list);
}

// The bodies that may have internal contacts, in sweep order.
void BroadPhase::listInternalBodies() {
    internalBodies.clear();
    for (const SweepEntry& e : sweep) {
        if (collidesInternally[e.number]) internalBodies.push_back(bodies[e.number]);
    }
    sweepReordered = false;
}

// One sweep along x over them all; the boxes are kept with the words.
void BroadPhase::sweepAll() {
    const std::size_t count = sweep.size();
    const SweepEntry* s = sweep.data();
    movedBodies = 0;
    for (std::size_t k = 0; k < count; ++k) keptBoxes[s[k].number] = s[k].box;
    pairsKept = true;
    std::size_t placed = count;
    if (sweepHasNaN) {
        // A box without a minimum x meets nothing, but stops the sweep.
        SweepEntry* out = placedSweep.data();
        placed = 0;
        for (std::size_t k = 0; k < count; ++k) {
            if (!std::isnan(s[k].box.min.x)) out[placed++] = s[k];
        }
        sortByMinX(out, out + placed);
        s = out;
    }
    sweepSmallWorld(s, placed);
    dropWallPairs(wallBodies);
}

// Takes the pairs of two walls out of the words of the walls in `of`.
void BroadPhase::dropWallPairs(std::uint64_t of) {
    for (std::uint64_t w = of; w != 0; w &= w - 1) {
        const auto a = static_cast<std::size_t>(__builtin_ctzll(w));
        const std::uint64_t self = std::uint64_t{1} << a;
        partnerMasks[a] &= ~wallBodies;
        for (std::uint64_t before = wallBodies & (self - 1); before != 0; before &= before - 1)
            partnerMasks[static_cast<std::size_t>(__builtin_ctzll(before))] &= ~self;
    }
}

bool BroadPhase::keptBoxesMeet(std::size_t a, std::size_t b) const {
    const Body::Box& p = keptBoxes[a];
    const Body::Box& q = keptBoxes[b];
    return q.min.x <= p.max.x && p.min.x <= q.max.x && q.min.y <= p.max.y && p.min.y <= q.max.y;
}

// The bodies whose box changed (a box with a NaN always does), as the
// bodies noted; their kept boxes are brought up to date.
std::uint64_t BroadPhase::takeMovedBoxes() {
    const std::uint64_t moved = movedBodies;
    movedBodies = 0;
    for (std::uint64_t m = moved; m != 0; m &= m - 1) {
        const auto number = static_cast<std::size_t>(__builtin_ctzll(m));
        keptBoxes[number] = *bodies[number]->box;
    }
    return moved;
}

// Body c against every other, by the kept boxes.
void BroadPhase::meetAgain(std::size_t c) {
    const std::size_t count = sweep.size();
    const Body::Box* const kept = keptBoxes.data();
    std::uint64_t* const mask = partnerMasks.data();
    const Body::Box& a = kept[c];
    const std::uint64_t self = std::uint64_t{1} << c;
    for (std::size_t b = 0; b < c; ++b) {
        const Body::Box& o = kept[b];
        const bool meets = o.min.x <= a.max.x && a.min.x <= o.max.x && o.min.y <= a.max.y &&
                           a.min.y <= o.max.y;
        mask[b] = meets ? mask[b] | self : mask[b] & ~self;
    }
    std::uint64_t row = 0;
    for (std::size_t b = c + 1; b < count; ++b) {
        const Body::Box& o = kept[b];
        if (o.min.x <= a.max.x && a.min.x <= o.max.x && o.min.y <= a.max.y && a.min.y <= o.max.y)
            row |= std::uint64_t{1} << b;
    }
    mask[c] = row;
    if ((wallBodies & self) != 0) dropWallPairs(self);
}

// Every comparison with a NaN is false, so a box with one meets nothing.
void BroadPhase::sweepSmallWorld(const SweepEntry* s, std::size_t count) {
    std::uint64_t* const mask = partnerMasks.data();
    std::fill(mask, mask + bodies.size(), std::uint64_t{0});
    for (std::size_t k = 0; k < count; ++k) {
        const Body::Box& a = s[k].box;
        const std::uint32_t numberA = s[k].number;
        for (std::size_t j = k + 1; j < count && s[j].box.min.x <= a.max.x; ++j) {
            const Body::Box& b = s[j].box;
            if (a.min.x <= b.max.x && b.min.y <= a.max.y && a.min.y <= b.max.y) {
                const std::uint32_t numberB = s[j].number;
                const std::uint32_t first = numberA < numberB ? numberA : numberB;
                const std::uint32_t second = numberA < numberB ? numberB : numberA;
                mask[first] |= std::uint64_t{1} << second;
            }
        }
    }
}

void BroadPhase::listSmallWorldPairs() {
    BodyPair* out = pairs.data();
    const std::size_t count = bodies.size();
    for (std::size_t a = 0; a < count; ++a) {
        std::uint64_t mine = partnerMasks[a];
        if (walls[a]) {
            for (std::uint64_t w = wallBodies & ~std::uint64_t{0} << a << 1; w != 0; w &= w - 1) {
                const auto b = static_cast<std::size_t>(__builtin_ctzll(w));
                if (keptBoxesMeet(a, b)) mine |= std::uint64_t{1} << b;
            }
        }
        for (std::uint64_t m = mine; m != 0; m &= m - 1) {
            const auto b = static_cast<std::size_t>(__builtin_ctzll(m));
            *out++ = BodyPair(bodies[a], bodies[b], a, b);
        }
    }
    pairCount = static_cast<std::size_t>(out - pairs.data());
}

// Within a band each body meets those after it that start before it ends
// along x; then those of the band above that reach it, passing for good
// those that end before it starts (the bodies after it start no earlier).
// Banded boxes are finite, so each band's end entry stops every loop.
void BroadPhase::sweepBands() {
    const Entry* const e = entries.data();
    double* const far = reach.data();
    for (std::size_t r = 0; r < bandCount; ++r) {
        const Entry* const end = e + bandEnd[r];
        const Entry* up = e + bandStart[r + 1];
        double* reachOf = far + bandStart[r];
        double farthest = -HUGE_VAL;
        for (const Entry* a = e + bandStart[r]; a != end; ++a) {
            farthest = std::max(farthest, a->maxX);
            *reachOf++ = farthest;
            for (const Entry* b = a + 1; b->minX <= a->maxX; ++b) {
                if (a->minX <= b->maxX && b->minY <= a->maxY && a->minY <= b->maxY)
                    pairUp(a->number, b->number);
            }
            while (up->maxX < a->minX) ++up;
            for (const Entry* b = up; b->minX <= a->maxX; ++b) {
                if (a->minX <= b->maxX && b->minY <= a->maxY && a->minY <= b->maxY)
                    pairUp(a->number, b->number);
            }
        }
    }
}

// The large bodies: each against the bands it crosses, unless it holds every
// banded body, and each against the other large ones.
void BroadPhase::meetLarge() {
    coveringBodies.clear();
    const Entry* const e = entries.data();
    const double* const far = reach.data();
    if (bandedCount > 0) {
        for (const Entry& box : largeBodies) {
            if (box.minX <= spreadMinX && box.minY <= spreadMinY && spreadMaxX <= box.maxX &&
                spreadMaxY <= box.maxY) {
                kinds[box.number] = coveringAll;
                coveringBodies.push_back(box.number);
                continue;
            }
            if (!(box.minX <= spreadMaxX && spreadMinX <= box.maxX && box.minY <= spreadMaxY &&
                  spreadMinY <= box.maxY))
                continue;
            // A banded box reaching this one in y starts in its bands or just below.
            const std::int32_t low = std::max(bandOf(box.minY) - 1, 0);
            const std::int32_t high = bandOf(box.maxY);
            for (std::int32_t r = low; r <= high; ++r) {
                const std::uint32_t end = bandEnd[static_cast<std::size_t>(r)];
                // Skips the entries that end, as do all before them, short of the box.
                auto k = static_cast<std::uint32_t>(
                    std::lower_bound(far + bandStart[static_cast<std::size_t>(r)], far + end,
                                     box.minX) -
                    far);
                for (; k < end && e[k].minX <= box.maxX; ++k) {
                    const Entry& b = e[k];
                    if (box.minX <= b.maxX && b.minY <= box.maxY && box.minY <= b.maxY)
                        pairUp(box.number, b.number);
                }
            }
        }
    }
    const std::size_t largeCount = largeBodies.size();
    for (std::size_t i = 0; i < largeCount; ++i) {
        const Entry& p = largeBodies[i];
        for (std::size_t j = i + 1; j < largeCount; ++j) {
            const Entry& q = largeBodies[j];
            if (q.minX <= p.maxX && p.minX <= q.maxX && q.minY <= p.maxY && p.minY <= q.maxY)
                pairUp(p.number, q.number);
        }
    }
    std::sort(coveringBodies.begin(), coveringBodies.end());
}

// Merges the sorted pairs found with those of the bodies that hold every
// banded body, which come in order as they are: every banded body numbered
// after one of them, and each of them after a banded body numbered before.
void BroadPhase::emitPairs() {
    const std::size_t total = found.size() + coveringBodies.size() * bandedCount;
    if (pairs.size() < total) pairs.resize(total);
    pairCount = total;
    BodyPair* out = pairs.data();
    Body* const* const body = bodies.data();
    const std::uint64_t* key = found.data();
    const std::uint64_t* const keyEnd = key + found.size();
    const auto put = [&out, body](std::uint64_t k) {
        out->first = body[k >> 32];
        out->second = body[k & 0xffffffffu];
        out->order = k;
        ++out;
    };
    if (!coveringBodies.empty() && bandedCount > 0) {
        const auto count = static_cast<std::uint32_t>(bodies.size());
        const Kind* const kind = kinds.data();
        const std::uint32_t* covering = coveringBodies.data();
        const std::uint32_t* const coveringEnd = covering + coveringBodies.size();
        const std::uint32_t last = coveringEnd[-1];
        for (std::uint32_t a = 0; a <= last; ++a) {
            while (covering != coveringEnd && *covering <= a) ++covering;
            const std::uint64_t row = std::uint64_t{a} << 32;
            const std::uint64_t nextRow = row + (std::uint64_t{1} << 32);
            if (kind[a] == banded) {
                const std::uint32_t* c = covering;
                while (c != coveringEnd || (key != keyEnd && *key < nextRow)) {
                    if (key != keyEnd && *key < nextRow && (c == coveringEnd || *key < (row | *c))) {
                        put(*key++);
                    } else {
                        put(row | *c++);
                    }
                }
            } else if (kind[a] == coveringAll) {
                for (std::uint32_t b = a + 1; b < count; ++b) {
                    if (kind[b] == banded) {
                        put(row | b);
                    } else if (key != keyEnd && *key == (row | b)) {
                        put(*key++);
                    }
                }
            } else {
                while (key != keyEnd && *key < nextRow) put(*key++);
            }
        }
    }
    while (key != keyEnd) put(*key++);
}

}  // namespace orbilon
