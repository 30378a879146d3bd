/*
 * Settles the controller and the walk's seed once, in the constructor; makeWorld only reads them,
 * so it can be called repeatedly. A controller from the command line takes precedence over the
 * random walk.
 */
#include <orbilon/app/SceneFactory.h>

#include <ctime>

#include <orbilon/app/CommandLine.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace {
// The random walk's own clock seeding, done once so that a reset repeats it.
std::uint32_t clockSeed() {
    const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
    // Zero is replaced by 1, so the clock never yields a zero seed.
    return seed != 0 ? seed : 1;
}
}  // namespace

SceneFactory::SceneFactory(const CommandLine& commandLine)
    : walkSeed(commandLine.seed() ? *commandLine.seed() : clockSeed()),
      chosenController(commandLine.controller() ? commandLine.controller()->clone() : nullptr) {}

std::unique_ptr<OrbilonWorld> SceneFactory::makeWorld() const {
    // The world gets its own clone; the factory's copy stays for the next reset.
    if (chosenController) return std::make_unique<OrbilonWorld>(chosenController->clone());
    return std::make_unique<OrbilonWorld>(
        std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, walkSeed));
}

}  // namespace orbilon
