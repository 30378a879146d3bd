/*
 * Runs episodes in two ways that share the prototype task, the generator and the observation
 * buffer. After reset() the caller supplies each action through step(); rollout() gives the world
 * a controller and loops until the task or the step limit ends it. Both draw a start and replace
 * the world, working on a copy of the prototype.
 */
#include "Episode.h"

#include <algorithm>
#include <utility>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/ExternalController.h>
#include "Interrupts.h"

namespace orbilon {

Episode::Episode(const Task& task, SceneFile scene, std::uint64_t maxSteps)
    : prototype(task.copy()),
      sceneFile(std::move(scene)),
      maxEpisodeSteps(maxSteps),
      obs(observationSize, 0.0f) {}

// Neither the generator nor the running world is copied: the copy needs its own reset() or
// rollout() before step().
Episode::Episode(const Episode& other)
    : prototype(other.prototype->copy()),
      sceneFile(other.sceneFile),
      maxEpisodeSteps(other.maxEpisodeSteps),
      obs(observationSize, 0.0f) {}

void Episode::reset() {
    random.seedIfUnseeded();
    const EpisodeStart start = prototype->drawStart(random, sceneFile);
    world_ = std::make_unique<TaskWorld>(
        prototype->copy(), start, std::make_unique<ExternalController>(observationSize, actionSize));
    TaskWorld::senseStart(start, obs);
    stepsTaken = 0;
}

double Episode::step(const float* action) {
    Agent& a = world_->agent();
    // Must precede the world's step for the action to drive it; world_ must exist already.
    a.act(action);
    world_->step();
    ++stepsTaken;
    std::copy(a.inputs().begin(), a.inputs().end(), obs.begin());
    return world_->lastReward();
}

double Episode::rollout(std::unique_ptr<Controller> controller, EpisodeListener* listener) {
    random.seedIfUnseeded();
    const EpisodeStart start = prototype->drawStart(random, sceneFile);
    world_ = std::make_unique<TaskWorld>(prototype->copy(), start, std::move(controller),
                                         TaskWorld::Deciding::beforeEachStep);
    std::copy(world_->observation().begin(), world_->observation().end(), obs.begin());
    stepsTaken = 0;
    // Told only once the world is in place, because EpisodeRecording reads it in begun().
    if (listener != nullptr) listener->begun(*world_->decider());
    double total = 0.0;
    Interrupts interrupts;
    while (!ended()) {
        world_->step();
        ++stepsTaken;
        std::copy(world_->observation().begin(), world_->observation().end(), obs.begin());
        const double reward = world_->lastReward();
        total += reward;
        if (listener != nullptr) listener->stepped(reward);
        // Polled last, so a step is counted and reported before an interrupt throws;
        // listener->ended() is then not called.
        interrupts.poll();
    }
    if (listener != nullptr) listener->ended();
    return total;
}

}  // namespace orbilon
