/*
 * Records a running world step by step. The constructor takes the step shown at the start,
 * stepped() adds one whenever the world's step count has changed, and stop() closes the file. A
 * failure to record is kept as text, ends further recording and is thrown only by stop().
 */
#include <orbilon/app/RunRecording.h>

#include <orbilon/app/EpisodeWorld.h>
#include <orbilon/model/World.h>
#include <orbilon/recording/Recorder.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RunInfo.h>

namespace orbilon {

namespace {
// What the window may show of a recorded step includes its contacts; an
// episode's inputs and neurons are its decider's.
RecordingOptions optionsFor(const EpisodeWorld* episode) {
    RecordingOptions options;
    options.contacts = true;
    if (episode != nullptr && episode->decider() != nullptr) options.deciders = {episode->decider()};
    return options;
}
}  // namespace

RunRecording::RunRecording(const std::string& path, const World& world_, const RunInfo& info,
                           const EpisodeWorld* episode_)
    : target(path),
      world(world_),
      episode(episode_),
      recorder(std::make_unique<Recorder>(path, world_, info, optionsFor(episode_))),
      lastStep(world_.stepCount()) {
    take();
}

RunRecording::~RunRecording() = default;

void RunRecording::stepped() {
    if (!failure.empty() || world.stepCount() == lastStep) return;
    lastStep = world.stepCount();
    take();
}

void RunRecording::take() {
    // Before an episode's first step there is no reward yet, so that record gets noReward, as do
    // those of a world without an episode.
    const bool rewarded = episode != nullptr && episode->steps() > 0;
    try {
        recorder->record(rewarded ? episode->lastReward() : Recorder::noReward);
    } catch (const RecordingError& e) {
        failure = e.what();
    }
}

void RunRecording::stop() {
    // Closing comes before the throw, so a recording that failed earlier still has its file
    // closed.
    recorder->close();
    if (!failure.empty()) throw RecordingError(failure);
}

std::uint64_t RunRecording::steps() const { return recorder->recordedSteps(); }

}  // namespace orbilon
