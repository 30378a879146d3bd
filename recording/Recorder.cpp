#include <orbilon/recording/Recorder.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RecordingFile.h>
#include <orbilon/recording/RecordingFormat.h>
#include <orbilon/recording/StepBlock.h>
#include <orbilon/recording/WorldFrames.h>

namespace orbilon {

namespace {

// A block of about this many bytes a row, and as many rows as a chunk of the
// file, goes to the writer at once.
constexpr std::size_t blockBytes = 1 << 20;
constexpr std::size_t mostBlockRows = 1024;
constexpr std::size_t fewestBlockRows = 16;
// Blocks in flight: the caller waits for the writer once all are full.
constexpr std::size_t blockCount = 4;

std::size_t rowsPerBlock(const RecordingShape& shape) {
    std::size_t bytes = 0;
    for (const RecordingFormat::Series& s : RecordingFormat::series())
        bytes += s.rowLength(shape) * RecordingFormat::elementSize(s.element);
    return std::clamp(blockBytes / std::max<std::size_t>(bytes, 1), fewestBlockRows, mostBlockRows);
}

std::string systemReason() { return std::strerror(errno); }

// Opening the file ourselves first gives the system's own reason for a path
// that cannot be written, in its words.
void requireWritable(const std::string& target, const std::string& partial) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        throw RecordingError(target + ": cannot record there: it is a folder");
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) throw RecordingError(partial + ": cannot be written: " + systemReason());
    ::close(fd);
}

void syncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// The thread that writes blocks to the file, and the blocks between it and
// the caller. The caller fills `current`; a full one goes to `queue`, and the
// writer takes a partly filled one too once a flush interval has gone by.
struct Recorder::Writer {
    Writer(const std::string& partial, const RecordingShape& shape, const RunInfo& info, std::uint64_t every,
           std::chrono::milliseconds interval)
        : rows(rowsPerBlock(shape)), file(partial, shape, info, every, rows), flushInterval(interval) {
        for (std::size_t i = 0; i < blockCount; ++i) {
            blocks.push_back(std::make_unique<StepBlock>(shape, rows));
            spare.push_back(blocks.back().get());
        }
        queue.reserve(blockCount);
        thread = std::thread([this] { run(); });
    }

    ~Writer() {
        if (thread.joinable()) stop();
    }

    void add(const RecordedStep& step) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!problem.empty()) throw RecordingError(problem);
        if (current == nullptr) {
            freed.wait(lock, [this] { return !spare.empty(); });
            current = spare.back();
            spare.pop_back();
        }
        current->add(step);
        if (current->full()) {
            queue.push_back(current);
            current = nullptr;
            wake.notify_one();
        }
    }

    // Writes what is left; returns the first failure's message, if any.
    std::string stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
        return problem;
    }

    void run() {
        auto lastFlush = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            const bool woken = wake.wait_for(lock, flushInterval, [this] { return !queue.empty() || stopping; });
            if ((!woken || stopping) && current != nullptr && !current->empty()) {
                queue.push_back(current);
                current = nullptr;
            }
            writeQueued(lock);
            const auto now = std::chrono::steady_clock::now();
            if (problem.empty() && (stopping || now - lastFlush >= flushInterval)) {
                lock.unlock();
                attempt([this] { file.flush(); });
                lock.lock();
                lastFlush = now;
            }
            if (stopping) break;
        }
    }

    void writeQueued(std::unique_lock<std::mutex>& lock) {
        while (!queue.empty()) {
            StepBlock* block = queue.front();
            queue.erase(queue.begin());
            lock.unlock();
            if (failure().empty()) attempt([this, block] { file.append(*block); });
            block->clear();
            lock.lock();
            spare.push_back(block);
            freed.notify_all();
        }
    }

    std::string failure() {
        std::lock_guard<std::mutex> lock(mutex);
        return problem;
    }

    template <typename Work>
    void attempt(Work work) {
        try {
            work();
        } catch (const RecordingError& e) {
            std::lock_guard<std::mutex> lock(mutex);
            if (problem.empty()) problem = e.what();
            freed.notify_all();
        }
    }

    std::size_t rows;
    RecordingFile file;
    std::chrono::milliseconds flushInterval;
    std::vector<std::unique_ptr<StepBlock>> blocks;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable freed;
    std::vector<StepBlock*> spare;
    std::vector<StepBlock*> queue;  // oldest first; never more than blockCount
    StepBlock* current = nullptr;
    bool stopping = false;
    std::string problem;
    std::thread thread;
};

Recorder::Recorder(const std::string& path, const World& world, const RunInfo& info,
                   const RecordingOptions& options)
    : target(path), frames(std::make_unique<WorldFrames>(world, options.contacts)), layout(frames->shape()),
      stride(options.every) {
    start(info, options);
}

Recorder::Recorder(const std::string& path, const RecordingShape& shape, const RunInfo& info,
                   const RecordingOptions& options)
    : target(path), layout(shape), stride(options.every) {
    start(info, options);
}

void Recorder::start(const RunInfo& info, const RecordingOptions& options) {
    if (stride == 0) throw RecordingError(target + ": cannot record every 0th step");
    if (info.controllers.size() != layout.agentCount || info.lesions.size() != layout.agentCount ||
        layout.neuronCounts.size() != layout.agentCount)
        throw RecordingError(target + ": the run's controllers, lesions and neurons must name every agent");
    layout.size(scratch);
    requireWritable(target, partialPath());
    writer = std::make_unique<Writer>(partialPath(), layout, info, stride, options.flushInterval);
}

Recorder::~Recorder() {
    try {
        close();
    } catch (const RecordingError&) {
        // Left as PATH.partial, which holds what reached the disc.
    }
}

void Recorder::record(double reward) {
    if (frames == nullptr) throw RecordingError(target + ": this recorder takes whole steps (append)");
    if (finished) throw RecordingError(target + ": the recording is closed");
    frames->sample(scratch, reward);
    if (scratch.step % stride != 0) return;
    writer->add(scratch);
    ++taken;
}

void Recorder::append(const RecordedStep& step) {
    if (finished) throw RecordingError(target + ": the recording is closed");
    if (step.step % stride != 0) return;
    if (step.poses.size() != scratch.poses.size() || step.inputs.size() != scratch.inputs.size() ||
        step.sensed.size() != scratch.sensed.size() || step.outputs.size() != scratch.outputs.size() ||
        step.pushes.size() != scratch.pushes.size() || step.eyeCells.size() != scratch.eyeCells.size() ||
        step.neuronStates.size() != scratch.neuronStates.size() ||
        step.neuronFiring.size() != scratch.neuronFiring.size())
        throw RecordingError(target + ": the step's arrays do not fit the recording's shape");
    if (!layout.contacts && !step.contacts.empty())
        throw RecordingError(target + ": this recording keeps no contacts");
    writer->add(step);
    ++taken;
}

void Recorder::close() {
    if (finished) return;
    finished = true;
    std::string problem = writer->stop();
    try {
        writer->file.close();
    } catch (const RecordingError& e) {
        if (problem.empty()) problem = e.what();
    }
    writer.reset();
    if (!problem.empty()) throw RecordingError(problem);
    syncFile(partialPath());
    if (std::rename(partialPath().c_str(), target.c_str()) != 0)
        throw RecordingError(partialPath() + ": cannot be renamed to " + target + ": " + systemReason());
}

}  // namespace orbilon
