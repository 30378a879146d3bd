#pragma once

#include <memory>
#include <string>

namespace orbilon {

class RunRecording;

// What the Scene menu works on: the scene and the controller every world is
// built with from now on (Open scene…, Open controller…), and the running
// world's recording (Record…).
class SceneSource {
public:
    virtual ~SceneSource();

    // Each throws std::exception saying what is wrong (for a file: its name,
    // the line and the problem), keeping what it had; on success the caller
    // rebuilds the world.
    virtual void openScene(const std::string& path) = 0;
    virtual void openController(const std::string& path) = 0;
    // A recording of the world built last, from the step it shows; callers
    // hold the simulation lock. Throws RecordingError naming the file and
    // why it cannot be written.
    virtual std::unique_ptr<RunRecording> record(const std::string& path) = 0;
};

}  // namespace orbilon
