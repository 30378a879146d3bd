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
// Threads that compress chunks at most; the caller waits for them once every
// block is full.
constexpr std::size_t mostCompressors = 3;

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

// The threads between the caller and the file. The caller fills `current`
// and hands it over full (or the writer takes it partly filled once a flush
// interval has gone by); compressors deflate whole chunks side by side; the
// writer writes the blocks in the order handed over, and flushes.
struct Recorder::Writer {
    Writer(const std::string& partial, const RecordingShape& shape, const RunInfo& info, std::uint64_t every,
           std::chrono::milliseconds interval)
        : rows(rowsPerBlock(shape)), file(partial, shape, info, every, rows), flushInterval(interval) {
        const std::size_t compressors = compressorCount();
        for (std::size_t i = 0; i < 2 * compressors + 2; ++i) {
            blocks.push_back(std::make_unique<StepBlock>(shape, rows));
            spare.push_back(blocks.back().get());
        }
        inOrder.reserve(blocks.size());
        toCompress.reserve(blocks.size());
        for (std::size_t i = 0; i < compressors; ++i) helpers.emplace_back([this] { compressChunks(); });
        thread = std::thread([this] { run(); });
    }

    ~Writer() {
        if (thread.joinable()) stop();
    }

    // Deflating a chunk takes several times as long as a step of the scene:
    // spread over the processors the step leaves free.
    static std::size_t compressorCount() {
        const std::size_t processors = std::thread::hardware_concurrency();
        return std::clamp<std::size_t>(processors > 2 ? processors - 2 : 1, 1, mostCompressors);
    }

    // Fills the next row with `fill(block)`.
    template <typename Fill>
    void add(Fill fill) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!problem.empty()) throw RecordingError(problem);
        if (current == nullptr) {
            freed.wait(lock, [this] { return !spare.empty(); });
            current = spare.back();
            spare.pop_back();
            current->start(nextRow);
        }
        fill(*current);
        if (current->full()) handOver();
    }

    // With the lock held.
    void handOver() {
        nextRow = current->firstRow() + current->rows();
        inOrder.push_back(current);
        if (current->wholeChunk()) {
            toCompress.push_back(current);
            work.notify_one();
        } else {
            wake.notify_one();
        }
        current = nullptr;
    }

    // Writes what is left; returns the first failure's message, if any.
    std::string stop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        work.notify_all();
        wake.notify_one();
        thread.join();
        for (std::thread& t : helpers) t.join();
        return problem;
    }

    bool readyToWrite() const {
        return !inOrder.empty() && (!inOrder.front()->wholeChunk() || inOrder.front()->isCompressed() ||
                                    !problem.empty());
    }

    void run() {
        auto lastFlush = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            const bool woken = wake.wait_for(lock, flushInterval, [this] { return readyToWrite() || stopping; });
            // Once stopping is seen, the caller adds nothing more.
            const bool finishing = stopping;
            if ((!woken || finishing) && current != nullptr && !current->empty()) handOver();
            writeReady(lock, finishing);
            const auto now = std::chrono::steady_clock::now();
            if (problem.empty() && (finishing || now - lastFlush >= flushInterval)) {
                lock.unlock();
                attempt([this] { file.flush(); });
                lock.lock();
                lastFlush = now;
            }
            if (finishing && inOrder.empty()) break;
        }
    }

    // Writes the blocks at the front that are ready; when finishing, waits
    // for the compressors until none is left.
    void writeReady(std::unique_lock<std::mutex>& lock, bool finishing) {
        while (!inOrder.empty()) {
            if (!readyToWrite()) {
                if (!finishing) return;
                wake.wait(lock, [this] { return readyToWrite(); });
            }
            StepBlock* block = inOrder.front();
            inOrder.erase(inOrder.begin());
            const bool failed = !problem.empty();
            lock.unlock();
            if (!failed) attempt([this, block] { file.append(*block); });
            lock.lock();
            spare.push_back(block);
            freed.notify_all();
        }
    }

    void compressChunks() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [this] { return !toCompress.empty() || stopping; });
            if (toCompress.empty()) return;
            StepBlock* block = toCompress.front();
            toCompress.erase(toCompress.begin());
            lock.unlock();
            const bool packed = block->compress(RecordingFile::deflateLevel);
            lock.lock();
            if (!packed && problem.empty()) problem = file.name() + ": cannot compress a block of steps";
            wake.notify_one();
        }
    }

    template <typename Work>
    void attempt(Work job) {
        try {
            job();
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
    std::condition_variable wake;   // the writer's
    std::condition_variable work;   // the compressors'
    std::condition_variable freed;  // the caller's
    std::vector<StepBlock*> spare;
    std::vector<StepBlock*> inOrder;     // handed over, oldest first
    std::vector<StepBlock*> toCompress;  // whole chunks not yet compressed, oldest first
    StepBlock* current = nullptr;
    std::uint64_t nextRow = 0;
    bool stopping = false;
    std::string problem;
    std::vector<std::thread> helpers;
    std::thread thread;
};

Recorder::Recorder(const std::string& path, const World& world, const RunInfo& info,
                   const RecordingOptions& options)
    : target(path), frames(std::make_unique<WorldFrames>(world, options.contacts, options.deciders)), layout(frames->shape()),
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
    frames->requireSameBodies();
    if (frames->stepNumber() % stride != 0) return;
    // Straight into the block: no copy of the step on the way.
    writer->add([this, reward](StepBlock& block) {
        frames->sample(block.beginRow(), reward);
        block.endRow();
    });
    ++taken;
}

void Recorder::append(const RecordedStep& step) {
    if (finished) throw RecordingError(target + ": the recording is closed");
    if (step.step % stride != 0) return;
    if (step.poses.size() != scratch.poses.size() || step.inputs.size() != scratch.inputs.size() ||
        step.sensed.size() != scratch.sensed.size() || step.outputs.size() != scratch.outputs.size() ||
        step.pushes.size() != scratch.pushes.size() ||
        step.neuronStates.size() != scratch.neuronStates.size() ||
        step.neuronFiring.size() != scratch.neuronFiring.size())
        throw RecordingError(target + ": the step's arrays do not fit the recording's shape");
    if (!layout.contacts && !step.contacts.empty())
        throw RecordingError(target + ": this recording keeps no contacts");
    writer->add([&step](StepBlock& block) { block.add(step); });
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
