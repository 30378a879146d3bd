/*
 * Follows a rollout as its listener and writes one file per episode. describe() has to come before
 * the episode begins, since begun() copies its texts into the file's run information. The recorder
 * exists only between begun() and ended(), and its steps move into a running total on closing.
 */
#include "EpisodeRecording.h"

#include <cstdio>
#include <sstream>
#include <utility>

#include <orbilon/recording/RunInfo.h>
#include <orbilon/recording/WorldFrames.h>
#include <orbilon/scenario/Agent.h>

namespace orbilon {

EpisodeRecording::EpisodeRecording(std::string folder, const RecordingOptions& options_,
                                   Episode& episode_)
    : where(std::move(folder)), options(options_), episode(episode_) {}

void EpisodeRecording::describe(std::string controller_, std::string lesion_, std::uint64_t seed_) {
    controller = std::move(controller_);
    lesion = std::move(lesion_);
    seed = seed_;
}

std::string EpisodeRecording::fileName(std::uint64_t number) {
    char name[32];
    // The largest number has 20 digits, which with the 11 other characters and the terminating
    // null fills the 32 bytes exactly.
    std::snprintf(name, sizeof name, "episode-%06llu.h5", static_cast<unsigned long long>(number));
    return name;
}

void EpisodeRecording::begun(const Controller& decider) {
    // Closes a file still open from a rollout that an exception cut short.
    ended();
    RunInfo info;
    std::ostringstream scene;
    WorldFrames::sceneOf(episode.world()).write(scene);
    info.scene = scene.str();
    info.controllers = {controller};
    info.lesions = {lesion};
    info.seed = seed;
    info.task = episode.task().name();
    info.orbilonVersion = ORBILON_VERSION;
    RecordingOptions own = options;
    // Set on a copy, so the kept options never point at an earlier episode's controller.
    own.deciders = {&decider};
    const std::string path = where + "/" + fileName(written.size() + 1);
    current = std::make_unique<Recorder>(path, episode.world(), info, own);
    // Listed only after the recorder opened: if that throws, the next episode takes the same
    // number.
    written.push_back(path);
}

void EpisodeRecording::stepped(double reward) {
    if (current != nullptr) current->record(reward);
}

void EpisodeRecording::ended() {
    if (current == nullptr) return;
    // Moved out first, so recording() is already false and steps() counts nothing twice even if
    // close() throws.
    std::unique_ptr<Recorder> closing = std::move(current);
    kept += closing->recordedSteps();
    closing->close();
}

std::uint64_t EpisodeRecording::steps() const {
    return kept + (current != nullptr ? current->recordedSteps() : 0);
}

}  // namespace orbilon
