#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace orbilon {

class EpisodeWorld;
class Recorder;
class World;
struct RunInfo;

// A recording of the running world made from the window: the step shown
// when it starts, then every step the world takes, into PATH.partial,
// renamed to PATH when stopped. A failure while the world steps is kept for
// the window to tell; the recording then takes no more steps.
class RunRecording {
public:
    // The world (with its episode, if it is one, for the rewards) must
    // outlive the recording. Throws RecordingError naming the file and why.
    RunRecording(const std::string& path, const World& world, const RunInfo& info, const EpisodeWorld* episode);
    ~RunRecording();

    // After each step of the world, under the simulation lock; a world that
    // did not move (an episode over) gives no step.
    void stepped();
    // Closes the file and renames it; throws RecordingError with the first
    // failure.
    void stop();

    const std::string& path() const { return target; }
    std::uint64_t steps() const;
    // Empty while all goes well.
    const std::string& problem() const { return failure; }

private:
    void take();

    std::string target;
    const World& world;
    const EpisodeWorld* episode;
    std::unique_ptr<Recorder> recorder;
    std::uint32_t lastStep;
    std::string failure;
};

}  // namespace orbilon
