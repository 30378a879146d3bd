/*
 * Steps a task with its controller and sums the rewards until the task ends or the limit is
 * reached.
 */
#include <orbilon/app/EpisodeWorld.h>

#include <utility>

#include <orbilon/scenario/Controller.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/Task.h>

namespace orbilon {

EpisodeWorld::EpisodeWorld(std::unique_ptr<Task> task, const EpisodeStart& start,
                           std::unique_ptr<Controller> controller, std::uint64_t stepLimit)
    : TaskWorld(std::move(task), start, std::move(controller), Deciding::beforeEachStep), limit(stepLimit) {}

void EpisodeWorld::step() {
    if (over()) return;
    TaskWorld::step();
    // Calls after the end return above, so the last step's reward is not added again.
    total += lastReward();
}

}  // namespace orbilon
