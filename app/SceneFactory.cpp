#include "app/SceneFactory.h"

#include <ctime>

#include "app/CommandLine.h"
#include "scenario/Agent.h"
#include "scenario/OrbilonWorld.h"
#include "scenario/RandomWalkController.h"

namespace {
// The random walk's own clock seeding, done once so that a reset repeats it.
std::uint32_t clockSeed() {
    const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
    return seed != 0 ? seed : 1;
}
}  // namespace

SceneFactory::SceneFactory(const CommandLine& commandLine)
    : walkSeed(commandLine.seed() ? *commandLine.seed() : clockSeed()) {}

std::unique_ptr<OrbilonWorld> SceneFactory::makeWorld() const {
    return std::make_unique<OrbilonWorld>(
        std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, walkSeed));
}
