/*
 * Creates the HDF5 file of a run, grows its datasets block by block and closes it. The constructor
 * writes the attributes and makes the datasets before it starts single-writer mode; after that,
 * append() adds rows and flush() makes them visible to readers. Each dataset carries its current
 * dimensions, whose first entry is the row where the next write begins. HDF5 statuses go through
 * check() to fail(), which marks the file broken, and from then on close() and the destructor
 * abandon the ids instead of closing them. Blocks must arrive in row order without gaps.
 */
#include <orbilon/recording/RecordingFile.h>

#include <algorithm>

#include <orbilon/recording/Hdf5Attributes.h>
#include <orbilon/recording/Hdf5Guard.h>
#include <orbilon/recording/Hdf5Types.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RecordingFormat.h>
#include <orbilon/recording/RunInfo.h>
#include <orbilon/recording/StepBlock.h>

namespace orbilon {

namespace {

// The number of contacts varies from step to step, so this dataset gets a chunk size of its own
// instead of the steps' chunkRows. A full chunk holds 4096 rows of doubles.
constexpr std::size_t contactChunkRows = 4096;
// Steps, then bodies or agents, then columns.
constexpr std::size_t maxRank = 3;

}  // namespace

RecordingFile::RecordingFile(const std::string& path_, const RecordingShape& shape_, const RunInfo& info,
                             std::uint64_t every, std::size_t chunkRows)
    : path(path_), shape(shape_) {
    Hdf5Guard guard;
    // Single-writer mode needs the latest file format.
    Hdf5Id access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    check(access.valid() ? H5Pset_libver_bounds(access.get(), H5F_LIBVER_LATEST, H5F_LIBVER_LATEST) : -1,
          "cannot set up the file");
    // H5F_ACC_TRUNC empties a file that already exists at this path, so the caller must not pass
    // one it wants to keep.
    file = Hdf5Id(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()), H5Fclose);
    if (!file.valid()) fail("cannot be created");
    writeAttributes(shape, info, every);
    for (const RecordingFormat::Series& s : RecordingFormat::series()) {
        // A series without values, such as the poses of a world with no bodies, gets an invalid
        // placeholder: HDF5 refuses a chunk dimension of 0. The placeholder keeps the index here
        // equal to the one in RecordingFormat::series() and in the block, on which append()
        // relies.
        if (s.rowLength(shape) == 0) {
            series.emplace_back();
            continue;
        }
        const auto inner = s.innerDimensions(shape);
        series.push_back(create(s.name, fileTypeOf(s.element), memoryTypeOf(s.element),
                                std::vector<hsize_t>(inner.begin(), inner.end()), chunkRows));
        describe(series.back(), s.dimensionNames(), s.columnsFor(shape), s.unitsFor(shape), s.description);
    }
    if (shape.contacts) {
        contacts = create(RecordingFormat::contactsName, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE,
                          {RecordingFormat::contactColumns}, contactChunkRows);
        describe(contacts, {"contact", "column"}, RecordingFormat::contactColumnNames(),
                 RecordingFormat::contactUnits(),
                 "every recorded step's contacts, one after the other: where each is, the direction in "
                 "which it pushes the first body of its pair, and the solver's force");
        contactRanges = create(RecordingFormat::contactRangesName, H5T_STD_U64LE, H5T_NATIVE_UINT64, {2},
                               chunkRows);
        describe(contactRanges, {"recorded step", "column"}, {"first contact", "count"},
                 {"row of 'contacts'", "contacts"}, "which rows of 'contacts' belong to each step");
    }
    // This has to come last: once single-writer mode is on, HDF5 lets datasets grow but not new
    // datasets or attributes be added.
    check(H5Fstart_swmr_write(file.get()), "cannot start single-writer mode");
}

RecordingFile::~RecordingFile() {
    Hdf5Guard guard;
    if (broken) {
        abandon();
        return;
    }
    // The statuses are dropped here, because an exception leaving a destructor ends the program. A
    // caller who needs to hear of a failure calls close() first.
    for (auto& d : series) d.id.close();
    contacts.id.close();
    contactRanges.id.close();
    file.close();
}

void RecordingFile::abandon() {
    for (auto& d : series) d.id.abandon();
    contacts.id.abandon();
    contactRanges.id.abandon();
    file.abandon();
}

// Builds "path: what: reason", the reason being HDF5's last error. Setting broken before the throw
// makes any later close() or destructor take the abandon() way; it is mutable so that this const
// method can do so.
void RecordingFile::fail(const std::string& what) const {
    broken = true;
    throw RecordingError(path + ": " + what + ": " + Hdf5Guard::lastError());
}

void RecordingFile::check(herr_t status, const char* what) const {
    if (status < 0) fail(what);
}

RecordingFile::Dataset RecordingFile::create(const char* name, hid_t fileType, hid_t memoryType,
                                             const std::vector<hsize_t>& inner, std::size_t chunkRows) {
    Dataset d;
    // The dataset starts with 0 rows and may grow without limit in the first dimension only. For
    // inner {4, 3} and chunkRows 256, the dimensions are {0, 4, 3}, the limits {unlimited, 4, 3}
    // and the chunk {256, 4, 3}. HDF5 allows an unlimited dimension only with chunked storage.
    d.dimensions.push_back(0);
    d.dimensions.insert(d.dimensions.end(), inner.begin(), inner.end());
    d.memoryType = memoryType;
    std::vector<hsize_t> most = d.dimensions;
    most[0] = H5S_UNLIMITED;
    std::vector<hsize_t> chunk = d.dimensions;
    chunk[0] = chunkRows;
    const int rank = static_cast<int>(d.dimensions.size());
    Hdf5Id space(H5Screate_simple(rank, d.dimensions.data(), most.data()), H5Sclose);
    Hdf5Id properties(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
    // Filters run in the order they are added, so the bytes are shuffled before they are deflated.
    // Chunks compressed beforehand must use the same order and element size, or readers would
    // decode them wrongly.
    const bool made = space.valid() && properties.valid() &&
                      H5Pset_chunk(properties.get(), rank, chunk.data()) >= 0 &&
                      H5Pset_shuffle(properties.get()) >= 0 && H5Pset_deflate(properties.get(), static_cast<unsigned>(deflateLevel)) >= 0;
    if (made)
        d.id = Hdf5Id(H5Dcreate2(file.get(), name, fileType, space.get(), H5P_DEFAULT, properties.get(), H5P_DEFAULT),
                      H5Dclose);
    if (!d.id.valid()) fail(std::string("cannot create the dataset '") + name + "'");
    return d;
}

void RecordingFile::writeAttributes(const RecordingShape& s, const RunInfo& info, std::uint64_t every) {
    const Hdf5Attributes root(file.get(), path);
    root.text("format", RecordingFormat::name);
    root.integer("format_version", RecordingFormat::version);
    root.text("orbilon_version", info.orbilonVersion);
    root.text("scene", info.scene);
    root.texts("controllers", info.controllers);
    root.texts("lesions", info.lesions);
    root.integer("seed", info.seed);
    root.text("task", info.task);
    root.integer("every", every);
    root.number("time_step", 0.02);
    root.integer("agent_count", s.agentCount);
    root.texts("bodies", s.bodyNames);
    std::vector<std::uint64_t> counts(s.neuronCounts.begin(), s.neuronCounts.end());
    root.integers("neuron_counts", counts);
    root.integer("contacts_recorded", s.contacts ? 1 : 0);
    root.text("time_unit", "seconds");
    // These texts repeat lengthUnit and angleUnit of RecordingFormat.cpp, which are local to that
    // file; a change of unit has to be made in both places.
    root.text("length_unit", "world units");
    root.text("angle_unit", "radians, counter-clockwise");
}

void RecordingFile::describe(const Dataset& d, const std::vector<std::string>& dimensions,
                             const std::vector<std::string>& columns, const std::vector<std::string>& units,
                             const char* description) {
    const Hdf5Attributes a(d.id.get(), path);
    a.texts("dimensions", dimensions);
    a.texts("columns", columns);
    a.texts("units", units);
    a.text("description", description);
}

// Appends rows through HDF5's filters. With dimensions {100, 4, 3} and 10 rows, start becomes
// {100, 0, 0}, count {10, 4, 3} and the dataset grows to {110, 4, 3}. The old row count must be
// taken as start before the dimensions change. The data must hold rows times the inner dimensions,
// in the dataset's memory type.
void RecordingFile::extend(Dataset& d, hsize_t rows, const void* data) {
    if (rows == 0) return;
    // Fixed arrays: the writer allocates nothing of its own per block.
    hsize_t start[maxRank] = {};
    hsize_t count[maxRank] = {};
    const std::size_t rank = d.dimensions.size();
    std::copy(d.dimensions.begin(), d.dimensions.end(), count);
    start[0] = d.dimensions[0];
    count[0] = rows;
    d.dimensions[0] += rows;
    check(H5Dset_extent(d.id.get(), d.dimensions.data()), "cannot grow a dataset");
    // The file space is fetched after the dataset has grown; one fetched earlier would still have
    // the old extent, and the selection would lie outside it.
    Hdf5Id fileSpace(H5Dget_space(d.id.get()), H5Sclose);
    Hdf5Id memorySpace(H5Screate_simple(static_cast<int>(rank), count, nullptr), H5Sclose);
    const bool selected = fileSpace.valid() && memorySpace.valid() &&
                          H5Sselect_hyperslab(fileSpace.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0;
    check(selected ? H5Dwrite(d.id.get(), d.memoryType, memorySpace.get(), fileSpace.get(), H5P_DEFAULT, data)
                   : -1,
          "cannot write");
}

// Stores bytes that are already shuffled and deflated, bypassing HDF5's filters; the filter mask 0
// states that none was skipped. HDF5 wants the offset on a chunk boundary, so the rows written
// before must fill whole chunks.
void RecordingFile::writeChunk(Dataset& d, hsize_t rows, const std::vector<unsigned char>& chunk) {
    hsize_t offset[maxRank] = {};
    offset[0] = d.dimensions[0];
    d.dimensions[0] += rows;
    check(H5Dset_extent(d.id.get(), d.dimensions.data()), "cannot grow a dataset");
    check(H5Dwrite_chunk(d.id.get(), H5P_DEFAULT, 0, offset, chunk.size(), chunk.data()), "cannot write");
}

void RecordingFile::appendContacts(const StepBlock& block) {
    // Contacts first: a reader trusts a step's range only once its rows are there.
    extend(contacts, block.contacts().size() / RecordingFormat::contactColumns, block.contacts().data());
    ranges.clear();
    // Turns counts into pairs of first row and count. With 10 contacts stored and counts 2, 0, 3,
    // the pairs are (10, 2), (12, 0), (12, 3) and contactRows ends at 15. A step without contacts
    // still gets its pair, so row i here belongs to recorded step i.
    for (std::uint64_t n : block.contactCounts()) {
        ranges.push_back(contactRows);
        ranges.push_back(n);
        contactRows += n;
    }
    extend(contactRanges, block.rows(), ranges.data());
}

void RecordingFile::append(const StepBlock& block) {
    Hdf5Guard guard;
    // Thrown directly and not through fail(): nothing has been written yet, so the file is not
    // broken and can still be closed normally.
    if (block.firstRow() != rowCount) throw RecordingError(path + ": steps handed to the file out of order");
    if (shape.contacts) appendContacts(block);
    // One decision for the block's series: either they are all stored as compressed chunks or they
    // all go through the filters, as a block that does not fill its chunk must.
    const bool whole = block.wholeChunk() && block.isCompressed();
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (!series[i].id.valid()) continue;
        if (whole)
            writeChunk(series[i], block.rows(), block.compressed(i));
        else
            extend(series[i], block.rows(), block.series(i));
    }
    // Counted only after every dataset has taken the block, so a throw above leaves rowCount at
    // the last complete block.
    rowCount += block.rows();
}

void RecordingFile::flush() {
    Hdf5Guard guard;
    check(H5Fflush(file.get(), H5F_SCOPE_GLOBAL), "cannot flush");
}

void RecordingFile::close() {
    Hdf5Guard guard;
    if (broken) {
        abandon();  // the failure has been told already
        return;
    }
    // Datasets go before the file, since HDF5 by default keeps a file open while objects in it
    // are. The first failure throws and sets broken, so the destructor then abandons the remaining
    // ids.
    for (auto& d : series) check(d.id.close(), "cannot close a dataset");
    check(contacts.id.close(), "cannot close a dataset");
    check(contactRanges.id.close(), "cannot close a dataset");
    check(file.close(), "cannot be closed");
}

}  // namespace orbilon
