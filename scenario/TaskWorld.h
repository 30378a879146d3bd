#pragma once

#include <cstdint>
#include <memory>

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
    TaskWorld(std::unique_ptr<Task> task, const EpisodeStart& start,
              std::unique_ptr<Controller> controller);

    void step() override;

    Agent& agent() { return *theAgent; }
    const Agent& agent() const { return *theAgent; }
    Task& task() { return *theTask; }
    const Task& task() const { return *theTask; }
    bool ended() const { return theTask->terminated(); }
    TaskOutcome outcome() const { return theTask->outcome(); }
    double lastReward() const { return reward; }
    std::uint64_t steps() const { return stepsTaken; }

private:
    std::unique_ptr<Task> theTask;
    Agent* theAgent;
    double reward = 0.0;
    std::uint64_t stepsTaken = 0;
};

}  // namespace orbilon
