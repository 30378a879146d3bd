#include "Episode.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/ExternalController.h>
#include "Interrupts.h"

namespace orbilon {

Episode::Episode(const Task& task, SceneFile scene, std::uint64_t maxSteps)
    : prototype(task.copy()),
      sceneFile(std::move(scene)),
      maxEpisodeSteps(maxSteps),
      obs(observationSize, 0.0f) {}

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

    // What the agent senses at the start, from a trial step that is thrown away.
    World trial;
    const Agent& seeing =
        start.build(trial, std::make_unique<Controller>(observationSize, actionSize));
    trial.step();
    std::copy(seeing.inputs().begin(), seeing.inputs().end(), obs.begin());
    stepsTaken = 0;
}

double Episode::step(const float* action) {
    Agent& a = world_->agent();
    a.act(action);
    world_->step();
    ++stepsTaken;
    std::copy(a.inputs().begin(), a.inputs().end(), obs.begin());
    return world_->lastReward();
}

double Episode::rollout(Controller& controller, EpisodeListener* listener) {
    reset();
    controller.resetState();
    if (listener != nullptr) listener->begun(controller);
    double total = 0.0;
    Interrupts interrupts;
    while (!ended()) {
        controller.receive(obs.data(), obs.size());
        controller.compute();
        for (float x : controller.outputs) {
            if (!(x >= 0.0f && x <= 1.0f))
                throw std::domain_error("controller outputs must be 5 values in [0, 1]");
        }
        const double reward = step(controller.outputs.data());
        total += reward;
        if (listener != nullptr) listener->stepped(reward);
        interrupts.poll();
    }
    if (listener != nullptr) listener->ended();
    return total;
}

}  // namespace orbilon
