#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Episode.h"
#include <orbilon/recording/Recorder.h>

namespace orbilon {

// An environment's episodes, each to its own file in a folder, named by its
// number from 1 (episode-000001.h5, ...): a file opens when an episode
// begins and closes when it ends or the recording stops. Failures throw
// RecordingError, as the recorder's do.
class EpisodeRecording : public EpisodeListener {
public:
    EpisodeRecording(std::string folder, const RecordingOptions& options, Episode& episode);

    // What the next episode's file says of its run.
    void describe(std::string controller, std::string lesion, std::uint64_t seed);

    void begun(const Controller& decider) override;
    void stepped(double reward) override;
    void ended() override;

    const std::string& folder() const { return where; }
    const std::vector<std::string>& files() const { return written; }
    // Steps kept in every file so far.
    std::uint64_t steps() const;
    bool recording() const { return current != nullptr; }

    static std::string fileName(std::uint64_t episode);

private:
    std::string where;
    RecordingOptions options;
    Episode& episode;
    std::string controller;
    std::string lesion;
    std::uint64_t seed = 0;
    std::unique_ptr<Recorder> current;
    std::vector<std::string> written;
    std::uint64_t kept = 0;  // in closed files
};

}  // namespace orbilon
