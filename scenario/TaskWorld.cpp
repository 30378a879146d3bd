/*
 * Runs one episode: a drawn start becomes bodies, and steps are taken and rewarded until the task
 * says it is over. With a decider outside the agent, a step first hands it the observation kept
 * from the step before, passes its checked outputs to the agent, moves the world and then keeps
 * the new observation. A null `outside` marks the other mode, where the agent's own controller
 * decides.
 */
#include <orbilon/scenario/TaskWorld.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/ExternalController.h>

namespace orbilon {

TaskWorld::TaskWorld(std::unique_ptr<Task> task, const EpisodeStart& start,
                     std::unique_ptr<Controller> controller)
    : TaskWorld(std::move(task), start, std::move(controller), Deciding::inside) {}

TaskWorld::TaskWorld(std::unique_ptr<Task> task, const EpisodeStart& start,
                     std::unique_ptr<Controller> controller, Deciding deciding)
    : theTask(std::move(task)), theAgent(&build(start, std::move(controller), deciding)) {
    theTask->begin(start, *this, *theAgent);
    if (outside) senseStart(start, nextObservation);
}

Agent& TaskWorld::build(const EpisodeStart& start, std::unique_ptr<Controller> controller,
                        Deciding deciding) {
    if (deciding == Deciding::inside) return start.build(*this, std::move(controller));
    outside = std::move(controller);
    // The decider is used at once, so this mode needs a controller that is not null.
    outside->resetState();
    handedOver.assign(Agent::inputCount, 0.0f);
    nextObservation.assign(Agent::inputCount, 0.0f);
    return start.build(*this, std::make_unique<ExternalController>(Agent::inputCount, Agent::outputCount));
}

// A step of the episode's own world would move it; a twin's is thrown away.
void TaskWorld::senseStart(const EpisodeStart& start, std::vector<float>& observation) {
    World trial;
    const Agent& seeing =
        start.build(trial, std::make_unique<Controller>(Agent::inputCount, Agent::outputCount));
    trial.step();
    observation.assign(seeing.inputs().begin(), seeing.inputs().end());
}

void TaskWorld::decide() {
    std::copy(nextObservation.begin(), nextObservation.end(), handedOver.begin());
    outside->receive(handedOver.data(), handedOver.size());
    outside->compute();
    for (float x : outside->outputs) {
        // Written as a negation so that NaN is refused too: both comparisons are false for it.
        if (!(x >= 0.0f && x <= 1.0f))
            throw std::domain_error("controller outputs must be 5 values in [0, 1]");
    }
    theAgent->act(outside->outputs.data());
}

void TaskWorld::step() {
    // Checked before deciding, so that a finished episode leaves the decider's state alone as
    // well.
    if (ended()) return;
    if (outside) decide();
    // Taken before the bodies move. At angle 0 the heading is (0, 1), along +y.
    const StepStart before{theAgent->position,
                           Vector2(-theAgent->sinAngle(), theAgent->cosAngle())};
    World::step();
    ++stepsTaken;
    reward = theTask->reward(*this, *theAgent, before);
    if (outside)
        std::copy(theAgent->inputs().begin(), theAgent->inputs().end(), nextObservation.begin());
}

}  // namespace orbilon
