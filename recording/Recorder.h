#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/RecordingShape.h>
#include <orbilon/recording/RunInfo.h>

namespace orbilon {

class Controller;
class World;
class WorldFrames;

struct RecordingOptions {
    // Keeps the steps whose number is a multiple of `every`.
    std::uint64_t every = 1;
    // Also keeps every step's contacts.
    bool contacts = false;
    // How often what was handed in reaches the disc, at most.
    std::chrono::milliseconds flushInterval{500};
    // Per agent, the controller that decides for it from outside the world
    // (an agent whose own controller only fills its inputs, as in an
    // environment's episode), or null: its inputs as that controller
    // received them and its neurons are recorded. It must outlive the
    // recorder.
    std::vector<const Controller*> deciders;
};

// Writes a run to an HDF5 file (the layout is RecordingFormat's). While it
// records, the data goes to PATH.partial; close() renames that to PATH,
// complete up to the last step handed in. Until then PATH, if there is one,
// is left as it was. A writer thread compresses and writes blocks of steps and
// flushes them at least every flushInterval, in HDF5's single-writer mode, so
// that a process killed mid-run leaves a PATH.partial that opens (h5py:
// File(path, "r", swmr=True); RecordingReader by itself) with every step up
// to its last flush. Handing a step in copies it into a block and allocates
// nothing. Every failure (a path that cannot be written, a full disc) throws
// RecordingError naming the file and the system's reason: at once when the
// file cannot be made, otherwise from the next record()/append() or close().
class Recorder {
public:
    // Records the steps of `world`, which must outlive the recorder: call
    // record() after each step.
    Recorder(const std::string& path, const World& world, const RunInfo& info,
             const RecordingOptions& options = {});
    // Records the steps handed to append(), of this shape.
    Recorder(const std::string& path, const RecordingShape& shape, const RunInfo& info,
             const RecordingOptions& options = {});
    // Closes as close() does, but cannot report a failure: the file is then
    // left as PATH.partial.
    ~Recorder();

    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    static constexpr double noReward = std::numeric_limits<double>::quiet_NaN();

    // Takes the world's step just made, if its number is a multiple of every.
    void record(double reward = noReward);
    // Takes a step given whole (sized for the shape), if its number is a
    // multiple of every.
    void append(const RecordedStep& step);
    // Writes what is left, closes the file and renames it. Does nothing the
    // second time.
    void close();

    const std::string& path() const { return target; }
    std::string partialPath() const { return target + partialSuffix; }
    const RecordingShape& shape() const { return layout; }
    std::uint64_t every() const { return stride; }
    // Steps taken so far.
    std::uint64_t recordedSteps() const { return taken; }
    bool closed() const { return finished; }

    static constexpr const char* partialSuffix = ".partial";

private:
    struct Writer;

    void start(const RunInfo& info, const RecordingOptions& options);

    std::string target;
    std::unique_ptr<WorldFrames> frames;
    RecordingShape layout;
    std::uint64_t stride;
    RecordedStep scratch;
    std::unique_ptr<Writer> writer;
    std::uint64_t taken = 0;
    bool finished = false;
};

}  // namespace orbilon
