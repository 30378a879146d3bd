#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <orbilon/model/World.h>
#include <orbilon/scenario/Task.h>

namespace orbilon {

class Agent;
class Controller;
class EpisodeStart;

// One episode of a task: the world built from the task's drawn start, and
// after each step the task's reward and whether the episode has ended. Once
// it has, step() leaves the world as it is.
class TaskWorld : public World {
public:
    // Who decides the agent's commands.
    enum class Deciding {
        // The agent's own controller, in the step's control phase; its
        // commands act from the next step on.
        inside,
        // A decider kept outside the agent, before each step, from the
        // observation of the step before, as an environment's rollout does:
        // the first observation is what a trial step with the drives off
        // senses, and the commands drive the very step they are made for.
        beforeEachStep,
    };

    TaskWorld(std::unique_ptr<Task> task, const EpisodeStart& start,
              std::unique_ptr<Controller> controller);
    // Throws std::domain_error from step() when the decider's outputs leave [0, 1].
    TaskWorld(std::unique_ptr<Task> task, const EpisodeStart& start,
              std::unique_ptr<Controller> controller, Deciding deciding);

    void step() override;

    Agent& agent() { return *theAgent; }
    const Agent& agent() const { return *theAgent; }
    Task& task() { return *theTask; }
    const Task& task() const { return *theTask; }
    bool ended() const { return theTask->terminated(); }
    TaskOutcome outcome() const { return theTask->outcome(); }
    double lastReward() const { return reward; }
    std::uint64_t steps() const { return stepsTaken; }

    // The controller outside the agent, or null when the agent's own decides.
    Controller* decider() { return outside.get(); }
    const Controller* decider() const { return outside.get(); }
    // The observation the decider was handed for the last step (zeros before
    // the first), as sensed, before its lesion.
    const std::vector<float>& received() const { return handedOver; }
    // What it will be handed for the next.
    const std::vector<float>& observation() const { return nextObservation; }

    // What the agent of `start` senses in a trial step with its drives off,
    // in a twin world that is thrown away: an episode's first observation.
    static void senseStart(const EpisodeStart& start, std::vector<float>& observation);

private:
    std::unique_ptr<Task> theTask;
    std::unique_ptr<Controller> outside;
    // Before theAgent: building it sizes them.
    std::vector<float> handedOver;
    std::vector<float> nextObservation;
    Agent* theAgent;
    double reward = 0.0;
    std::uint64_t stepsTaken = 0;

    Agent& build(const EpisodeStart& start, std::unique_ptr<Controller> controller, Deciding deciding);
    void decide();
};

}  // namespace orbilon
