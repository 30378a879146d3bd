#include "model/BroadPhase.h"

#include <algorithm>
#include <cmath>

namespace {
// Cells are this many times the median body's box; a body whose box is wider
// or taller than largeCells cells is not filed but met directly.
constexpr double cellsPerBody = 2.0;
constexpr double largeCells = 8.0;
// The grid never has more cells than this many per filed body (plus a few):
// a world spread out far grows its cells instead.
constexpr std::size_t cellsPerFiledBody = 4;
constexpr std::size_t spareCells = 64;
// Insertion sort moves allowed per entry before the rest goes to merge sort.
constexpr std::size_t movesPerEntry = 4;
// Up to this many bodies every pair is compared: cheaper than any grid.
constexpr std::size_t allPairsBodies = 64;


// Ascending, for the few partners of one body.
void sortSmall(std::vector<std::uint32_t>& list) {
    if (list.size() > 16) {
        std::sort(list.begin(), list.end());
        return;
    }
    for (std::size_t i = 1; i < list.size(); ++i) {
        const std::uint32_t entry = list[i];
        std::size_t j = i;
        while (j > 0 && list[j - 1] > entry) {
            list[j] = list[j - 1];
            --j;
        }
        list[j] = entry;
    }
}
}  // namespace

void BroadPhase::add(Body& body) {
    const auto number = static_cast<std::uint32_t>(bodies.size());
    bodies.push_back(&body);
    sweep.push_back(number);
}

std::vector<Body*> BroadPhase::sweepOrder() const {
    std::vector<Body*> order;
    order.reserve(sweep.size());
    for (std::uint32_t i : sweep) order.push_back(bodies[i]);
    return order;
}

const std::vector<BodyPair>& BroadPhase::findPairs(ContactList& list) {
    readBoxes();
    sortSweep();
    for (std::uint32_t i : sweep) bodies[i]->collideInternal(list);
    pairs.clear();
    if (bodies.size() <= allPairsBodies) {
        compareAllPairs();
        return pairs;
    }
    if (cellSizeBodies != bodies.size()) chooseCellSize();
    buildGrid();

    std::size_t nextLarge = 0;  // the first large body numbered above the current one
    const auto count = static_cast<std::uint32_t>(bodies.size());
    for (std::uint32_t a = 0; a < count; ++a) {
        while (nextLarge < largeBodies.size() && largeBodies[nextLarge] <= a) ++nextLarge;
        partners.clear();
        if (kinds[a] == filed) {
            collectFromGrid(a, spans[a]);
            for (std::size_t k = nextLarge; k < largeBodies.size(); ++k) {
                if (overlap(a, largeBodies[k])) partners.push_back(largeBodies[k]);
            }
            sortSmall(partners);
        } else if (kinds[a] == large) {
            collectLarge(a);
        }
        for (std::uint32_t b : partners) pairs.emplace_back(bodies[a], bodies[b], a, b);
    }
    return pairs;
}

void BroadPhase::compareAllPairs() {
    const auto count = static_cast<std::uint32_t>(bodies.size());
    const Box* box = boxes.data();
    for (std::uint32_t a = 0; a < count; ++a) {
        const Box p = box[a];
        for (std::uint32_t b = a + 1; b < count; ++b) {
            const Box& q = box[b];
            if (q.minX <= p.maxX && p.minX <= q.maxX && q.minY <= p.maxY && p.minY <= q.maxY)
                pairs.emplace_back(bodies[a], bodies[b], a, b);
        }
    }
}

void BroadPhase::readBoxes() {
    const std::size_t count = bodies.size();
    if (boxes.size() != count) {
        boxes.resize(count);
        kinds.resize(count);
        spans.resize(count);
        sortSpace.resize(count);
        largeBodies.reserve(count);
        partners.reserve(count);
        extents.reserve(count);
        pairs.reserve(2 * count + spareCells);
        cellStart.reserve(cellsPerFiledBody * count + spareCells + 1);
        cellBodies.reserve(cellsPerFiledBody * count + spareCells);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Body& b = *bodies[i];
        boxes[i] = Box{b.boxMin.x, b.boxMin.y, b.boxMax.x, b.boxMax.y};
    }
}

// Straight insertion sort, stable, for a list that is nearly sorted from the
// last step. When the entries have to move far (the first step, or bodies
// that jumped) the rest is left to a stable merge sort; a stable sort has one
// result whichever way it gets there.
void BroadPhase::sortSweep() {
    const std::size_t count = sweep.size();
    const std::size_t budget = movesPerEntry * count + spareCells;
    std::size_t moves = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const std::uint32_t entry = sweep[i];
        const double key = boxes[entry].minX;
        std::size_t j = i;
        while (j > 0 && boxes[sweep[j - 1]].minX > key) {
            sweep[j] = sweep[j - 1];
            --j;
        }
        sweep[j] = entry;
        moves += i - j;
        if (moves > budget) break;
    }
    if (moves <= budget) return;

    // Bottom-up merge sort; taking the left run's entry on equal keys keeps it
    // stable.
    std::vector<std::uint32_t>* from = &sweep;
    std::vector<std::uint32_t>* to = &sortSpace;
    for (std::size_t width = 1; width < count; width *= 2) {
        for (std::size_t lo = 0; lo < count; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, count);
            const std::size_t hi = std::min(lo + 2 * width, count);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (boxes[(*from)[j]].minX < boxes[(*from)[i]].minX) {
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

// Twice the median box's larger side: bodies keep their sizes (a capsule's box
// turns with it, within a factor), so this is chosen again only when bodies
// are added.
void BroadPhase::chooseCellSize() {
    cellSizeBodies = bodies.size();
    extents.clear();
    for (const Box& b : boxes) {
        const double extent = std::max(b.maxX - b.minX, b.maxY - b.minY);
        if (std::isfinite(extent)) extents.push_back(extent);
    }
    cellSize = 1.0;
    if (extents.empty()) return;
    const auto middle = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() / 2);
    std::nth_element(extents.begin(), middle, extents.end());
    const double size = cellsPerBody * *middle;
    if (size > 0.0 && std::isfinite(size)) cellSize = size;
}

BroadPhase::Span BroadPhase::spanOf(const Box& box) const {
    // Clipped to the grid first, so that huge boxes convert safely.
    const double x0 = std::max(box.minX, originX);
    const double x1 = std::min(box.maxX, boundsMaxX);
    const double y0 = std::max(box.minY, originY);
    const double y1 = std::min(box.maxY, boundsMaxY);
    return Span{static_cast<std::int32_t>((x0 - originX) * inverseCell),
                static_cast<std::int32_t>((x1 - originX) * inverseCell),
                static_cast<std::int32_t>((y0 - originY) * inverseCell),
                static_cast<std::int32_t>((y1 - originY) * inverseCell)};
}

void BroadPhase::buildGrid() {
    const std::size_t count = bodies.size();
    largeBodies.clear();
    filedCount = 0;
    originX = originY = HUGE_VAL;
    boundsMaxX = boundsMaxY = -HUGE_VAL;
    const double largeExtent = largeCells * cellSize;
    for (std::size_t i = 0; i < count; ++i) {
        const Box& b = boxes[i];
        const bool placed = !(std::isnan(b.minX) || std::isnan(b.minY) || std::isnan(b.maxX) ||
                              std::isnan(b.maxY));
        if (!placed) {
            // Compares with nothing, so meets nothing.
            kinds[i] = unplaced;
        } else if (!(b.maxX - b.minX <= largeExtent && b.maxY - b.minY <= largeExtent)) {
            kinds[i] = large;
            largeBodies.push_back(static_cast<std::uint32_t>(i));
        } else {
            kinds[i] = filed;
            ++filedCount;
            originX = std::min(originX, b.minX);
            originY = std::min(originY, b.minY);
            boundsMaxX = std::max(boundsMaxX, b.maxX);
            boundsMaxY = std::max(boundsMaxY, b.maxY);
        }
    }
    columns = rows = 0;
    if (filedCount > 0 && !(std::isfinite(boundsMaxX - originX) && std::isfinite(boundsMaxY - originY))) {
        // Spread beyond any grid: everything is met directly.
        largeBodies.clear();
        for (std::size_t i = 0; i < count; ++i) {
            if (kinds[i] == filed) kinds[i] = large;
            if (kinds[i] == large) largeBodies.push_back(static_cast<std::uint32_t>(i));
        }
        filedCount = 0;
    }
    if (filedCount == 0) return;

    // As many cells as the bodies' spread needs, within the limit.
    const double maxCells = static_cast<double>(cellsPerFiledBody * filedCount + spareCells);
    double size = cellSize;
    for (;;) {
        const double across = std::floor((boundsMaxX - originX) / size) + 1.0;
        const double up = std::floor((boundsMaxY - originY) / size) + 1.0;
        if (across * up <= maxCells) break;
        size *= 2.0;
    }
    inverseCell = 1.0 / size;
    columns = static_cast<std::int32_t>((boundsMaxX - originX) * inverseCell) + 1;
    rows = static_cast<std::int32_t>((boundsMaxY - originY) * inverseCell) + 1;
    const auto cells = static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows);

    // Counting sort of the filed bodies into their cells; filling from the
    // highest number down leaves each cell's list ascending.
    cellStart.assign(cells + 1, 0);
    std::size_t entries = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (kinds[i] != filed) continue;
        const Span s = spanOf(boxes[i]);
        spans[i] = s;
        for (std::int32_t r = s.row0; r <= s.row1; ++r) {
            for (std::int32_t c = s.column0; c <= s.column1; ++c) {
                ++cellStart[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                            static_cast<std::size_t>(c)];
                ++entries;
            }
        }
    }
    for (std::size_t c = 1; c <= cells; ++c) cellStart[c] += cellStart[c - 1];
    cellBodies.resize(entries);
    for (std::size_t i = count; i-- > 0;) {
        if (kinds[i] != filed) continue;
        const Span& s = spans[i];
        for (std::int32_t r = s.row0; r <= s.row1; ++r) {
            for (std::int32_t c = s.column0; c <= s.column1; ++c) {
                const std::size_t cell =
                    static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                    static_cast<std::size_t>(c);
                cellBodies[--cellStart[cell]] = static_cast<std::uint32_t>(i);
            }
        }
    }
}

// The filed bodies numbered above `a` whose boxes overlap a's, each met only
// in the cell holding the low corner of the two boxes' common part; unsorted.
void BroadPhase::collectFromGrid(std::uint32_t a, const Span& span) {
    if (filedCount == 0 || span.column0 > span.column1 || span.row0 > span.row1) return;
    for (std::int32_t r = span.row0; r <= span.row1; ++r) {
        for (std::int32_t c = span.column0; c <= span.column1; ++c) {
            const std::size_t cell = static_cast<std::size_t>(r) * static_cast<std::size_t>(columns) +
                                     static_cast<std::size_t>(c);
            const std::uint32_t begin = cellStart[cell];
            for (std::uint32_t k = cellStart[cell + 1]; k-- > begin;) {
                const std::uint32_t b = cellBodies[k];
                if (b <= a) break;
                const Span& t = spans[b];
                if (std::max(span.column0, t.column0) != c || std::max(span.row0, t.row0) != r)
                    continue;
                if (overlap(a, b)) partners.push_back(b);
            }
        }
    }
}

// A large body's partners, in order.
void BroadPhase::collectLarge(std::uint32_t a) {
    const Box& box = boxes[a];
    const auto count = static_cast<std::uint32_t>(bodies.size());
    const bool coversGrid = box.minX <= originX && box.minY <= originY &&
                            boundsMaxX <= box.maxX && boundsMaxY <= box.maxY;
    if (filedCount == 0 || coversGrid) {
        // Every filed body overlaps a box that holds them all.
        for (std::uint32_t b = a + 1; b < count; ++b) {
            if (kinds[b] == filed || (kinds[b] == large && overlap(a, b))) partners.push_back(b);
        }
        return;
    }
    const bool reachesGrid = box.minX <= boundsMaxX && originX <= box.maxX &&
                             box.minY <= boundsMaxY && originY <= box.maxY;
    if (reachesGrid) collectFromGrid(a, spanOf(box));
    for (std::uint32_t b : largeBodies) {
        if (b > a && overlap(a, b)) partners.push_back(b);
    }
    sortSmall(partners);
}
