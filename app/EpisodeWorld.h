#pragma once

#include <cstdint>
#include <memory>

#include <orbilon/scenario/TaskWorld.h>

namespace orbilon {

class Controller;
class EpisodeStart;
class Task;

// An episode of a task as the window shows it: the environment's episode,
// the controller deciding before each step from outside the agent, that also
// ends, as an environment's episodes do, after a number of steps (a task such
// as "forward" never ends by itself), and adds up its rewards.
class EpisodeWorld : public TaskWorld {
public:
    // An environment's episodes are as long by default.
    static constexpr std::uint64_t defaultStepLimit = 1000;

    EpisodeWorld(std::unique_ptr<Task> task, const EpisodeStart& start, std::unique_ptr<Controller> controller,
                 std::uint64_t stepLimit = defaultStepLimit);

    // Does nothing once the episode is over.
    void step() override;

    // By the task's rule or at the step limit.
    bool over() const { return ended() || steps() >= limit; }
    double totalReward() const { return total; }

private:
    std::uint64_t limit;
    double total = 0.0;
};

}  // namespace orbilon
