#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbilon {

struct RecordedStep;
struct RecordingShape;

// A run of recorded steps kept series by series, as they go to the file in
// one write each. Its storage is made once and reused.
class StepBlock {
public:
    StepBlock(const RecordingShape& shape, std::size_t capacity);

    // Copies the step in; the block must not be full.
    void add(const RecordedStep& step);
    void clear();

    std::size_t rows() const { return count; }
    std::size_t capacity() const { return rowCapacity; }
    bool full() const { return count == rowCapacity; }
    bool empty() const { return count == 0; }

    // Series i of RecordingFormat::series(), rows() rows of its row length
    // (null for a series of length 0).
    const void* series(std::size_t i) const { return columns[i].data(); }
    // Every row's contacts one after the other, and how many each row has.
    const std::vector<double>& contacts() const { return contactValues; }
    const std::vector<std::uint64_t>& contactCounts() const { return perRowContacts; }

private:
    std::size_t rowCapacity;
    std::size_t count = 0;
    std::vector<std::size_t> rowBytes;
    std::vector<std::vector<unsigned char>> columns;
    std::vector<double> contactValues;
    std::vector<std::uint64_t> perRowContacts;
};

}  // namespace orbilon
