#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <orbilon/recording/StepRow.h>

namespace orbilon {

struct RecordedStep;
struct RecordingShape;

// A run of recorded steps kept series by series, as they go to the file in
// one write each. A block that covers exactly one chunk of the file's
// datasets can be compressed on any thread, as HDF5's shuffle and deflate
// filters would, and then written as whole chunks. Its storage is made once
// and reused.
class StepBlock {
public:
    StepBlock(const RecordingShape& shape, std::size_t chunkRows);
    ~StepBlock();
    StepBlock(const StepBlock&) = delete;
    StepBlock& operator=(const StepBlock&) = delete;

    // Starts the block afresh at file row `firstRow`, to end at the next
    // chunk boundary at the latest.
    void start(std::uint64_t firstRow);
    // Copies the step in; the block must not be full.
    void add(const RecordedStep& step);
    // The next row to fill in place, then counted by endRow(); the block
    // must not be full.
    StepRow beginRow();
    void endRow();

    std::uint64_t firstRow() const { return first; }
    std::size_t rows() const { return count; }
    bool full() const { return count == limit; }
    bool empty() const { return count == 0; }
    // Whether it is one whole chunk of every dataset.
    bool wholeChunk() const { return first % chunkRows == 0 && count == chunkRows; }

    // Series i of RecordingFormat::series(), rows() rows of its row length
    // (null for a series of length 0).
    const void* series(std::size_t i) const { return columns[i].data(); }
    // Every row's contacts one after the other, and how many each row has.
    const std::vector<double>& contacts() const { return contactValues; }
    const std::vector<std::uint64_t>& contactCounts() const { return perRowContacts; }

    // Shuffles and deflates every series of a whole chunk into compressed().
    // Returns false when zlib fails.
    bool compress(int level);
    // Whether compress() has run since start().
    bool isCompressed() const { return packedReady; }
    const std::vector<unsigned char>& compressed(std::size_t i) const { return packed[i]; }

private:
    // The first series before i with the same bytes, or i.
    std::size_t sameAs(std::size_t i) const;

    std::size_t chunkRows;
    std::uint64_t first = 0;
    std::size_t limit;
    std::size_t count = 0;
    std::vector<std::size_t> rowBytes;
    std::vector<std::size_t> elementBytes;
    std::vector<std::vector<unsigned char>> columns;
    std::vector<std::vector<unsigned char>> packed;
    std::vector<unsigned char> shuffled;
    bool packedReady = false;
    // One compressor for the block's life: making one each time costs an
    // allocation large enough to be mapped and unmapped, and unmapping stops
    // every other thread of the process for a moment.
    struct Deflater;
    std::unique_ptr<Deflater> deflater;
    std::vector<double> contactValues;
    std::size_t rowContactsStart = 0;
    std::vector<std::uint64_t> perRowContacts;
};

}  // namespace orbilon
