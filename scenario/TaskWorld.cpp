#include <orbilon/scenario/TaskWorld.h>

#include <utility>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/EpisodeStart.h>

namespace orbilon {

TaskWorld::TaskWorld(std::unique_ptr<Task> task, const EpisodeStart& start,
                     std::unique_ptr<Controller> controller)
    : theTask(std::move(task)), theAgent(&start.build(*this, std::move(controller))) {
    theTask->begin(start, *this, *theAgent);
}

void TaskWorld::step() {
    if (ended()) return;
    const StepStart before{theAgent->position,
                           Vector2(-theAgent->sinAngle(), theAgent->cosAngle())};
    World::step();
    ++stepsTaken;
    reward = theTask->reward(*this, *theAgent, before);
}

}  // namespace orbilon
