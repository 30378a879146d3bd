/*
 * Gathers steps into one byte column per series and packs full columns the way HDF5's filters
 * would. start() fixes the first file row and how many rows fit; rows then arrive through add(),
 * which copies, or through beginRow() and endRow(), which let the caller write in place. Both ways
 * use `count` as the write position. compress() reads all chunkRows rows whatever `count` says, so
 * it belongs after a whole chunk has been filled.
 */
#include <orbilon/recording/StepBlock.h>

#include <algorithm>
#include <cstring>

#include <libdeflate.h>

#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/RecordingFormat.h>
#include <orbilon/recording/RecordingShape.h>

namespace orbilon {

// libdeflate writes the zlib streams HDF5's deflate filter reads, a few
// times faster than zlib itself.
struct StepBlock::Deflater {
    libdeflate_compressor* compressor = nullptr;
    // Matches no level libdeflate accepts, so the first pack() makes a compressor.
    int level = -1;
    ~Deflater() { libdeflate_free_compressor(compressor); }
    bool pack(const unsigned char* in, std::size_t size, std::vector<unsigned char>& out, int wanted) {
        if (level != wanted) {
            libdeflate_free_compressor(compressor);
            compressor = libdeflate_alloc_compressor(wanted);
            level = wanted;
        }
        if (compressor == nullptr) return false;
        // The last call shrank `out` to its packed length. Growing it back to its capacity regains
        // the reserved room without allocating; libdeflate returns 0 if the result does not fit.
        out.resize(out.capacity());
        const std::size_t length = libdeflate_zlib_compress(compressor, in, size, out.data(), out.size());
        out.resize(length);
        return length > 0;
    }
};

StepBlock::~StepBlock() = default;

StepBlock::StepBlock(const RecordingShape& shape, std::size_t rows)
    : chunkRows(rows), limit(rows), deflater(std::make_unique<Deflater>()) {
    std::size_t most = 0;
    for (const RecordingFormat::Series& s : RecordingFormat::series()) {
        elementBytes.push_back(RecordingFormat::elementSize(s.element));
        rowBytes.push_back(s.rowLength(shape) * elementBytes.back());
        columns.emplace_back(rowBytes.back() * rows);
        // Deflate's worst case: stored blocks, 5 bytes of each 64 KiB, and the
        // zlib stream's header and checksum.
        const std::size_t bytes = rowBytes.back() * rows;
        // For 100000 bytes this is 100000 + 5 * 2 + 16 = 100026.
        packed.emplace_back(bytes + 5 * (bytes / 65535 + 1) + 16);
        most = std::max(most, rowBytes.back() * rows);
    }
    // One scratch buffer serves all series in turn, so it has the size of the largest column.
    shuffled.resize(most);
    perRowContacts.reserve(rows);
}

void StepBlock::start(std::uint64_t firstRow) {
    first = firstRow;
    // With chunks of 64 rows, starting at row 130 leaves 62 rows, up to the boundary at 192;
    // starting at 128 leaves all 64.
    limit = chunkRows - static_cast<std::size_t>(firstRow % chunkRows);
    count = 0;
    packedReady = false;
    contactValues.clear();
    perRowContacts.clear();
}

void StepBlock::add(const RecordedStep& step) {
    const auto& all = RecordingFormat::series();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (rowBytes[i] == 0) continue;
        std::memcpy(columns[i].data() + count * rowBytes[i], RecordingFormat::data(step, all[i].id), rowBytes[i]);
    }
    contactValues.insert(contactValues.end(), step.contacts.begin(), step.contacts.end());
    perRowContacts.push_back(step.contactCount());
    ++count;
}

// The element size must match too, because shuffling the same bytes with another element size
// gives another result.
std::size_t StepBlock::sameAs(std::size_t i) const {
    for (std::size_t j = 0; j < i; ++j)
        if (rowBytes[j] == rowBytes[i] && elementBytes[j] == elementBytes[i] &&
            std::memcmp(columns[j].data(), columns[i].data(), rowBytes[i] * chunkRows) == 0)
            return j;
    return i;
}

// Uses the Id as column index, which holds because series()[i].id is Id(i). The pointers follow
// the field order of StepRow, and the row does not count until endRow() moves `count` on.
StepRow StepBlock::beginRow() {
    const auto at = [this](RecordingFormat::Id id) {
        const std::size_t i = static_cast<std::size_t>(id);
        return columns[i].data() + count * rowBytes[i];
    };
    using I = RecordingFormat::Id;
    rowContactsStart = contactValues.size();
    return {reinterpret_cast<std::uint64_t*>(at(I::step)), reinterpret_cast<double*>(at(I::time)),
            reinterpret_cast<double*>(at(I::poses)), reinterpret_cast<float*>(at(I::inputs)),
            reinterpret_cast<float*>(at(I::sensed)), reinterpret_cast<float*>(at(I::outputs)),
            reinterpret_cast<double*>(at(I::pushes)), reinterpret_cast<double*>(at(I::neuronStates)),
            reinterpret_cast<double*>(at(I::neuronFiring)), reinterpret_cast<double*>(at(I::reward)),
            &contactValues};
}

void StepBlock::endRow() {
    // The caller appended five numbers per contact since beginRow(), so 15 new values mean 3
    // contacts.
    perRowContacts.push_back((contactValues.size() - rowContactsStart) / 5);
    ++count;
}

// HDF5's shuffle filter: byte b of every element, then byte b + 1, ...
bool StepBlock::compress(int level) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::size_t bytes = rowBytes[i] * chunkRows;
        if (bytes == 0) continue;
        // Without a lesion the sensed values are the inputs: the same bytes
        // pack the same.
        const std::size_t same = sameAs(i);
        // `same` comes earlier in this loop, so its packed bytes are already from this chunk.
        if (same < i) {
            packed[i] = packed[same];
            continue;
        }
        const std::size_t size = elementBytes[i];
        const std::size_t elements = bytes / size;
        const unsigned char* in = columns[i].data();
        // Two 4-byte elements a0 a1 a2 a3 and b0 b1 b2 b3 become a0 b0 a1 b1 a2 b2 a3 b3. Bytes of
        // equal rank tend to be alike, which deflate packs better.
        for (std::size_t b = 0; b < size; ++b) {
            unsigned char* out = shuffled.data() + b * elements;
            for (std::size_t e = 0; e < elements; ++e) out[e] = in[e * size + b];
        }
        if (!deflater->pack(shuffled.data(), bytes, packed[i], level)) return false;
    }
    packedReady = true;
    return true;
}

}  // namespace orbilon
