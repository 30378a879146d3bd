#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <orbilon/scenario/Controller.h>
#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/SceneFile.h>
#include <orbilon/scenario/Task.h>
#include <orbilon/scenario/TaskWorld.h>

namespace orbilon {

class Agent;

// Told what an episode's rollout does, from the thread that runs it.
class EpisodeListener {
public:
    virtual ~EpisodeListener() = default;
    // The episode has been reset; `decider` decides for the agent.
    virtual void begun(const Controller& decider) = 0;
    virtual void stepped(double reward) = 0;
    virtual void ended() = 0;
};

// One learning episode of a task in a scene: the action replaces the
// agent's own controller, and reset() draws a start from the episode's own
// generator.
//
// step(action) makes the action the agent's commands at once, so it drives
// the motion of that very step; the observation is the 35 inputs the agent
// saw in the step's control phase. reset()'s observation is what the agent
// senses at the start: the inputs of one trial step with its drives off,
// which is then undone.
class Episode {
public:
    static constexpr int observationSize = 35;
    static constexpr int actionSize = 5;

    // `scene` is ignored by a task that brings its own.
    Episode(const Task& task, SceneFile scene, std::uint64_t maxSteps);
    Episode(const Episode& other);
    Episode& operator=(const Episode&) = delete;
    Episode(Episode&&) = default;

    void seed(std::uint64_t seed) { random.seed(seed); }
    // Builds the next start; seeds the generator from the system on first use
    // when seed() was never called.
    void reset();
    // Returns the task's reward for the step.
    double step(const float* action);

    const float* observation() const { return obs.data(); }
    bool hasStarted() const { return world_ != nullptr; }
    // By the task's own rule.
    bool terminated() const { return world_ && world_->ended(); }
    bool truncated() const { return stepsTaken >= maxEpisodeSteps; }
    bool ended() const { return terminated() || truncated(); }
    TaskOutcome outcome() const { return world_->outcome(); }
    std::uint64_t steps() const { return stepsTaken; }
    std::uint64_t maxSteps() const { return maxEpisodeSteps; }
    const Task& task() const { return *prototype; }
    const SceneFile& scene() const { return sceneFile; }
    TaskWorld& world() { return *world_; }
    Agent& agent() { return world_->agent(); }

    // Starts the next episode as reset() does, with `controller` deciding
    // before each step from the last observation (its lesion holds, from its
    // initial state), and steps until the episode ends; returns the sum of
    // the rewards, added in step order. Ctrl+C stops it after a whole step
    // (py::error_already_set); outputs outside [0, 1] throw std::domain_error.
    // The controller lives with the episode's world until the next reset.
    double rollout(std::unique_ptr<Controller> controller, EpisodeListener* listener = nullptr);

private:
    std::unique_ptr<Task> prototype;
    SceneFile sceneFile;
    std::uint64_t maxEpisodeSteps;
    EpisodeRandom random;
    std::unique_ptr<TaskWorld> world_;
    std::vector<float> obs;
    std::uint64_t stepsTaken = 0;
};

}  // namespace orbilon
