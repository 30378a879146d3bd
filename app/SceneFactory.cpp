#include <orbilon/app/SceneFactory.h>

#include <ctime>
#include <utility>

#include <orbilon/app/CommandLine.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace {
// The random walk's own clock seeding, done once so that a reset repeats it.
std::uint32_t clockSeed() {
    const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
    return seed != 0 ? seed : 1;
}
}  // namespace

SceneFactory::SceneFactory(const CommandLine& commandLine)
    : walkSeed(commandLine.seed() ? *commandLine.seed() : clockSeed()),
      chosenController(commandLine.controller() ? commandLine.controller()->copy() : nullptr),
      currentLesion(commandLine.lesion()) {}

std::size_t SceneFactory::neuronCount() const {
    return chosenController ? chosenController->neuronCount() : 0;
}

void SceneFactory::setLesion(const Lesion& lesion) {
    if (chosenController) {
        chosenController->setLesion(lesion);
    } else {
        // The random walk has no neurons either: a plain controller refuses
        // clamps as it would.
        Controller(Agent::inputCount, Agent::outputCount).setLesion(lesion);
    }
    currentLesion = lesion;
}

std::unique_ptr<OrbilonWorld> SceneFactory::makeWorld() const {
    std::unique_ptr<Controller> controller;
    if (chosenController) {
        controller = chosenController->copy();
    } else {
        controller = std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, walkSeed);
    }
    controller->setLesion(currentLesion);
    return std::make_unique<OrbilonWorld>(std::move(controller));
}

}  // namespace orbilon
