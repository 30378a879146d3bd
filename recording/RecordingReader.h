#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/RecordingShape.h>
#include <orbilon/recording/RunInfo.h>

namespace orbilon {

// Reads a recording that a Recorder wrote, also a PATH.partial left by a
// process that stopped mid-run (up to its last flush). A file that is not
// HDF5, is damaged or truncated, holds something else or was written in
// another format version is refused with RecordingError naming the file and
// what is wrong; so is a step that cannot be read.
class RecordingReader {
public:
    explicit RecordingReader(const std::string& path);
    ~RecordingReader();

    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    const std::string& path() const { return fileName; }
    const RunInfo& info() const { return run; }
    const RecordingShape& shape() const { return layout; }
    int formatVersion() const { return version; }
    // Every k-th step was kept.
    std::uint64_t every() const { return stride; }
    double timeStep() const { return stepLength; }
    // False for a file whose writer did not close it (killed, or still
    // recording in another process; within the writer's own process HDF5
    // shares the open file and this says true).
    bool complete() const { return closedCleanly; }

    std::uint64_t stepCount() const { return steps; }
    // The world's step number and time of every recorded step, in order.
    const std::vector<std::uint64_t>& stepNumbers() const { return numbers; }
    const std::vector<double>& times() const { return clock; }
    // The index of the last recorded step whose time is at or before t
    // (the first when t is earlier than all).
    std::uint64_t indexAtOrBefore(double t) const;

    // Recorded step `index` (0 to stepCount() - 1) into `step`, whose
    // storage is reused. One thread at a time per reader.
    void read(std::uint64_t index, RecordedStep& step) const;

private:
    struct File;

    [[noreturn]] void fail(const std::string& what) const;
    void openFile();
    void readAttributes();
    void openSeries();
    void readClock();

    std::string fileName;
    std::unique_ptr<File> file;
    RunInfo run;
    RecordingShape layout;
    int version = 0;
    std::uint64_t stride = 1;
    double stepLength = 0.0;
    bool closedCleanly = false;
    std::uint64_t steps = 0;
    std::vector<std::uint64_t> numbers;
    std::vector<double> clock;
};

}  // namespace orbilon
