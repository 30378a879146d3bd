/*
 * Opens an HDF5 recording read-only, checks it against the layout in RecordingFormat and then
 * serves single steps by index. The constructor's four stages depend on one another: the open
 * handle gives the attributes, the attributes give the shape each dataset must have, and the
 * datasets' lengths settle the step count that sizes the clock vectors. Every row, at opening and
 * in read(), comes through File::readRows(). Problems leave through fail(), which puts the file's
 * name in front.
 */
#include <orbilon/recording/RecordingReader.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include <orbilon/recording/Hdf5Attributes.h>
#include <orbilon/recording/Hdf5Guard.h>
#include <orbilon/recording/Hdf5Id.h>
#include <orbilon/recording/Hdf5Types.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RecordingFormat.h>

namespace orbilon {

namespace {

// Enough chunks in memory for scrubbing back and forth around a step.
constexpr std::size_t chunkCacheBytes = 16u << 20;
// Hash slots of each dataset's chunk cache. The number is prime so that chunks spread over the
// slots; two chunks in one slot push each other out.
constexpr std::size_t chunkCacheSlots = 12421;

// Compares class and size but not byte order, because H5Dread converts to the memory type anyway.
// Integers must also be unsigned, so a signed 64-bit dataset is refused.
bool typeFits(hid_t type, RecordingFormat::Element e) {
    const H5T_class_t kind = H5Tget_class(type);
    const std::size_t size = H5Tget_size(type);
    if (e == RecordingFormat::Element::uint64) return kind == H5T_INTEGER && size == 8 && H5Tget_sign(type) == H5T_SGN_NONE;
    return kind == H5T_FLOAT && size == RecordingFormat::elementSize(e);
}

// Formats dimensions for error messages: {120, 3} becomes "(120, 3)" and an empty list "()".
std::string shapeText(const std::vector<hsize_t>& dims) {
    std::string text = "(";
    for (std::size_t i = 0; i < dims.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(dims[i]);
    return text + ")";
}

}  // namespace

// Holds everything that needs HDF5's types, so that the header can do without them.
struct RecordingReader::File {
    struct Dataset {
        Hdf5Id id;
        Hdf5Id space;
        std::vector<hsize_t> dimensions;
        // What H5Dread converts the values to. ~File() closes the dataset and its space but not
        // this id.
        hid_t memoryType = H5I_INVALID_HID;
    };

    Hdf5Id handle;
    std::vector<Dataset> series;  // as RecordingFormat::series(); invalid for length 0
    Dataset contacts;
    Dataset contactRanges;

    // Closes by hand because members are destroyed only after this body has ended, and the guard
    // with it. Spaces go before their datasets, and the file goes last.
    ~File() {
        Hdf5Guard guard;
        for (auto& d : series) {
            d.space.close();
            d.id.close();
        }
        for (Dataset* d : {&contacts, &contactRanges}) {
            d->space.close();
            d->id.close();
        }
        handle.close();
    }

    // Rows [first, first + count) of a dataset into `out`; false on failure.
    static bool readRows(const Dataset& d, hsize_t first, hsize_t count, void* out) {
        // Selects whole rows: only the first dimension is narrowed. For dimensions (1000, 4, 3),
        // first 7 and count 1, the start is (7, 0, 0) and the size (1, 4, 3), so `out` must have
        // room for 12 values. The callers never ask for 0 rows.
        std::vector<hsize_t> start(d.dimensions.size(), 0);
        std::vector<hsize_t> size = d.dimensions;
        start[0] = first;
        size[0] = count;
        Hdf5Id memory(H5Screate_simple(static_cast<int>(size.size()), size.data(), nullptr), H5Sclose);
        // The selection is stored in the dataset's shared space and replaced by each call, so two
        // threads reading through one reader would disturb each other.
        return memory.valid() &&
               H5Sselect_hyperslab(d.space.get(), H5S_SELECT_SET, start.data(), nullptr, size.data(), nullptr) >= 0 &&
               H5Dread(d.id.get(), d.memoryType, memory.get(), d.space.get(), H5P_DEFAULT, out) >= 0;
    }
};

// One guard spans all four stages. If a stage throws, ~RecordingReader() does not run, but the
// finished member `file` is still destroyed and closes what had been opened.
RecordingReader::RecordingReader(const std::string& path) : fileName(path), file(std::make_unique<File>()) {
    Hdf5Guard guard;
    openFile();
    readAttributes();
    openSeries();
    readClock();
}

// Defined here because unique_ptr can delete a File only where that type is complete.
RecordingReader::~RecordingReader() = default;

// readAttributes() relies on this prefix being the file name and two more characters; change them
// together.
void RecordingReader::fail(const std::string& what) const { throw RecordingError(fileName + ": " + what); }

void RecordingReader::openFile() {
    // Tried with a plain stream first, so that a missing or forbidden file is reported with the
    // system's own reason from errno.
    if (!std::ifstream(fileName, std::ios::binary)) fail(std::string("cannot be opened: ") + std::strerror(errno));
    // Three outcomes: positive for HDF5, zero for some other file, negative when the check itself
    // failed.
    const htri_t isHdf5 = H5Fis_hdf5(fileName.c_str());
    if (isHdf5 == 0) fail("not a recording: not an HDF5 file");
    if (isHdf5 < 0) fail("cannot be read as HDF5: " + Hdf5Guard::lastError());
    file->handle = Hdf5Id(H5Fopen(fileName.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    // Only the ordinary open counts as complete; a file that needs the second attempt below is
    // readable but reported as unfinished.
    closedCleanly = file->handle.valid();
    if (!closedCleanly) {
        // A writer that never closed the file leaves it marked as being
        // written in single-writer mode; a reader of that mode may open it.
        H5Eclear2(H5E_DEFAULT);
        file->handle = Hdf5Id(H5Fopen(fileName.c_str(), H5F_ACC_RDONLY | H5F_ACC_SWMR_READ, H5P_DEFAULT), H5Fclose);
    }
    if (!file->handle.valid()) fail("damaged or truncated HDF5 file: " + Hdf5Guard::lastError());
}

void RecordingReader::readAttributes() {
    // Format and version are checked before the other attributes are read, so a foreign file or
    // another version gets its own message instead of a complaint about a missing attribute.
    const Hdf5Attributes root(file->handle.get(), fileName);
    if (!root.has("format") || !root.has("format_version"))
        fail("not an Orbilon recording (an HDF5 file without the attributes 'format' and 'format_version')");
    if (root.readText("format") != RecordingFormat::name)
        fail("not an Orbilon recording (its format is '" + root.readText("format") + "')");
    const std::uint64_t v = root.readInteger("format_version");
    if (v != static_cast<std::uint64_t>(RecordingFormat::version))
        fail("a recording of format version " + std::to_string(v) + "; this Orbilon reads version " +
             std::to_string(RecordingFormat::version));
    version = static_cast<int>(v);
    try {
        run.orbilonVersion = root.readText("orbilon_version");
        run.scene = root.readText("scene");
        run.controllers = root.readTexts("controllers");
        run.lesions = root.readTexts("lesions");
        run.seed = root.readInteger("seed");
        run.task = root.readText("task");
        stride = root.readInteger("every");
        stepLength = root.readNumber("time_step");
        layout.agentCount = root.readInteger("agent_count");
        layout.bodyNames = root.readTexts("bodies");
        for (std::uint64_t n : root.readIntegers("neuron_counts")) layout.neuronCounts.push_back(n);
        layout.contacts = root.readInteger("contacts_recorded") != 0;
    } catch (const RecordingError& e) {
        // The caught text is taken to start with the file name and ": ", which fail() adds again.
        // Skipping size() + 2 characters, 6 for "a.h5", keeps the name from appearing twice.
        fail(std::string("damaged recording: ") + (e.what() + fileName.size() + 2));
    }
    // Neuron counts, controllers and lesions are lists with one entry per agent, so their lengths
    // must equal the agent count.
    if (stride == 0 || layout.neuronCounts.size() != layout.agentCount ||
        run.controllers.size() != layout.agentCount || run.lesions.size() != layout.agentCount)
        fail("damaged recording: its attributes disagree on the number of agents");
}

void RecordingReader::openSeries() {
    // Opens one dataset and checks it in order: present, openable, right rank and element type,
    // right row shape. The length of the first dimension is not judged here, since it is the
    // number of rows written so far.
    const auto open = [this](const char* name, hid_t memoryType, const std::vector<hsize_t>& inner,
                             auto fits) -> File::Dataset {
        File::Dataset d;
        if (H5Lexists(file->handle.get(), name, H5P_DEFAULT) <= 0) fail(std::string("damaged recording: dataset '") + name + "' is missing");
        Hdf5Id access(H5Pcreate(H5P_DATASET_ACCESS), H5Pclose);
        // Must be set on the access list before the dataset is opened. The cache belongs to one
        // dataset, so the memory limit applies to each separately; 1.0 lets fully read chunks be
        // evicted first.
        H5Pset_chunk_cache(access.get(), chunkCacheSlots, chunkCacheBytes, 1.0);
        d.id = Hdf5Id(H5Dopen2(file->handle.get(), name, access.get()), H5Dclose);
        if (!d.id.valid()) fail(std::string("damaged recording: dataset '") + name + "' cannot be opened: " + Hdf5Guard::lastError());
        d.space = Hdf5Id(H5Dget_space(d.id.get()), H5Sclose);
        Hdf5Id type(H5Dget_type(d.id.get()), H5Tclose);
        // An invalid space gives -1, which never equals the expected rank. Scalars have no inner
        // dimensions and so need rank 1, while contacts with one inner dimension need rank 2.
        const int rank = d.space.valid() ? H5Sget_simple_extent_ndims(d.space.get()) : -1;
        if (rank != static_cast<int>(inner.size()) + 1 || !type.valid() || !fits(type.get()))
            fail(std::string("damaged recording: dataset '") + name + "' is not of the kind this version writes");
        d.dimensions.resize(static_cast<std::size_t>(rank));
        H5Sget_simple_extent_dims(d.space.get(), d.dimensions.data(), nullptr);
        if (!std::equal(inner.begin(), inner.end(), d.dimensions.begin() + 1))
            fail(std::string("damaged recording: dataset '") + name + "' has the shape " + shapeText(d.dimensions) +
                 " where the attributes call for rows of " + shapeText(inner));
        d.memoryType = memoryType;
        return d;
    };
    hsize_t rows = 0;
    // Lets the first dataset's length start the minimum; starting from 0 would leave it at 0.
    // Lengths of 120, 118 and 120 give 118 steps.
    bool first = true;
    for (const RecordingFormat::Series& s : RecordingFormat::series()) {
        // A series without values, such as neuron states when there are no neurons, gets an empty
        // entry. That keeps indices equal to those of RecordingFormat::series(), and read() skips
        // it by its invalid id.
        if (s.rowLength(layout) == 0) {
            file->series.emplace_back();
            continue;
        }
        const auto inner = s.innerDimensions(layout);
        file->series.push_back(open(s.name, memoryTypeOf(s.element), std::vector<hsize_t>(inner.begin(), inner.end()),
                                    [&s](hid_t t) { return typeFits(t, s.element); }));
        // A process killed mid-run may have grown some series further than others.
        rows = first ? file->series.back().dimensions[0] : std::min(rows, file->series.back().dimensions[0]);
        first = false;
    }
    steps = rows;
    if (!layout.contacts) return;
    file->contacts = open(RecordingFormat::contactsName, H5T_NATIVE_DOUBLE, {RecordingFormat::contactColumns},
                          [](hid_t t) { return typeFits(t, RecordingFormat::Element::float64); });
    file->contactRanges = open(RecordingFormat::contactRangesName, H5T_NATIVE_UINT64, {2},
                               [](hid_t t) { return typeFits(t, RecordingFormat::Element::uint64); });
    steps = std::min<std::uint64_t>(steps, file->contactRanges.dimensions[0]);
    // Only steps whose contacts all reached the file.
    std::uint64_t range[2] = {0, 0};
    // Drops steps from the end until the last one's contacts are complete. A range of {40, 3}
    // needs 43 contact rows; if the file has 42, that step goes. The search stops at the first
    // step that fits, relying on earlier steps having earlier contact rows.
    while (steps > 0) {
        if (!File::readRows(file->contactRanges, steps - 1, 1, range))
            fail("damaged recording: the contacts' ranges cannot be read: " + Hdf5Guard::lastError());
        if (range[0] + range[1] <= file->contacts.dimensions[0]) break;
        --steps;
    }
}

// Loads the step numbers and times of all usable steps into memory. It has to follow openSeries(),
// which may have cut `steps` below the datasets' own length.
void RecordingReader::readClock() {
    numbers.resize(steps);
    clock.resize(steps);
    const auto& all = RecordingFormat::series();
    for (std::size_t i = 0; i < all.size(); ++i) {
        void* out = all[i].id == RecordingFormat::Id::step ? static_cast<void*>(numbers.data())
                    : all[i].id == RecordingFormat::Id::time ? static_cast<void*>(clock.data())
                                                             : nullptr;
        if (out != nullptr && steps > 0 && !File::readRows(file->series[i], 0, steps, out))
            fail(std::string("damaged recording: '") + all[i].name + "' cannot be read: " + Hdf5Guard::lastError());
    }
}

// Binary search, so the times must not decrease. With times 0.0, 0.5 and 1.0, t = 0.7 finds 1.0 as
// the first later time and returns index 1, as does t = 0.5. An empty recording also gives 0,
// which read() then refuses.
std::uint64_t RecordingReader::indexAtOrBefore(double t) const {
    const auto after = std::upper_bound(clock.begin(), clock.end(), t);
    return after == clock.begin() ? 0 : static_cast<std::uint64_t>(after - clock.begin() - 1);
}

void RecordingReader::read(std::uint64_t index, RecordedStep& step) const {
    if (index >= steps)
        fail("no recorded step " + std::to_string(index) + ": it holds " + std::to_string(steps));
    Hdf5Guard guard;
    // Must come before the reads, which write straight into the step's arrays and do not check
    // their length. If a later read fails, the step is left partly overwritten.
    layout.size(step);
    const auto& all = RecordingFormat::series();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!file->series[i].id.valid()) continue;
        if (!File::readRows(file->series[i], index, 1, RecordingFormat::data(step, all[i].id)))
            fail(std::string("damaged recording: '") + all[i].name + "' of recorded step " + std::to_string(index) +
                 " cannot be read: " + Hdf5Guard::lastError());
    }
    // Clears what a reused step still holds, also when this recording keeps no contacts.
    step.contacts.clear();
    if (!layout.contacts) return;
    std::uint64_t range[2] = {0, 0};
    if (!File::readRows(file->contactRanges, index, 1, range))
        fail("damaged recording: the contacts of recorded step " + std::to_string(index) + " cannot be read");
    // The range holds the first contact row and the number of rows: {40, 3} reads rows 40 to 42
    // into 15 doubles.
    step.contacts.resize(range[1] * RecordingFormat::contactColumns);
    if (range[1] > 0 && !File::readRows(file->contacts, range[0], range[1], step.contacts.data()))
        fail("damaged recording: the contacts of recorded step " + std::to_string(index) + " cannot be read: " +
             Hdf5Guard::lastError());
}

}  // namespace orbilon
