#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <orbilon/recording/Hdf5Id.h>
#include <orbilon/recording/RecordingShape.h>

namespace orbilon {

class StepBlock;
struct RunInfo;

// The HDF5 file a recorder writes: made with the run's attributes and an
// empty dataset per series, then switched to single-writer mode (SWMR), so
// that what the last flush wrote stays readable whatever happens to the
// process. Every failure throws RecordingError naming the file and why; the
// file then keeps what its last flush wrote. Internal to the recording layer.
class RecordingFile {
public:
    RecordingFile(const std::string& path, const RecordingShape& shape, const RunInfo& info,
                  std::uint64_t every, std::size_t chunkRows);
    ~RecordingFile();

    // Shuffled and deflated at this level, by HDF5 or by StepBlock::compress.
    static constexpr int deflateLevel = 1;

    // Writes the block's rows after those written so far: a whole chunk
    // compressed beforehand as it is, anything else through HDF5's filters.
    void append(const StepBlock& block);
    void flush();
    void close();

    std::uint64_t rows() const { return rowCount; }
    const std::string& name() const { return path; }

private:
    struct Dataset {
        Hdf5Id id;
        std::vector<hsize_t> dimensions;  // current, first one the rows
        hid_t memoryType = H5I_INVALID_HID;
    };

    [[noreturn]] void fail(const std::string& what) const;
    void check(herr_t status, const char* what) const;
    Dataset create(const char* name, hid_t fileType, hid_t memoryType, const std::vector<hsize_t>& inner,
                   std::size_t chunkRows);
    void writeAttributes(const RecordingShape& shape, const RunInfo& info, std::uint64_t every);
    void describe(const Dataset& d, const std::vector<std::string>& dimensions,
                  const std::vector<std::string>& columns, const std::vector<std::string>& units,
                  const char* description);
    void extend(Dataset& d, hsize_t rows, const void* data);
    void writeChunk(Dataset& d, hsize_t rows, const std::vector<unsigned char>& chunk);
    void appendContacts(const StepBlock& block);

    std::string path;
    RecordingShape shape;
    Hdf5Id file;
    std::vector<Dataset> series;  // as RecordingFormat::series(); invalid for length 0
    Dataset contacts;
    Dataset contactRanges;
    std::vector<std::uint64_t> ranges;  // scratch: first row and count per row
    std::uint64_t rowCount = 0;
    std::uint64_t contactRows = 0;
    // Once a write failed HDF5 cannot close the file (closing it crashes the
    // library), so its ids are left open until the process ends.
    mutable bool broken = false;

    void abandon();
};

}  // namespace orbilon
