/*
 * Keeps the scene, seeds, controller, lesion and task in force and builds worlds from them.
 * makeWorld() changes none of these and hands out copies of the controller and task, so one build
 * does not affect the next. openScene() and openController() load and check first and store last,
 * so a file that is refused leaves the earlier choice in place. Every controller handed out
 * carries the current lesion.
 */
#include <orbilon/app/SceneFactory.h>

#include <ctime>
#include <stdexcept>
#include <utility>
#include <vector>

#include <orbilon/app/CommandLine.h>
#include <orbilon/app/EpisodeWorld.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace {
// The random walk's own clock seeding, done once so that a reset repeats it.
std::uint32_t clockSeed() {
    const auto seed = static_cast<std::uint32_t>(std::time(nullptr));
    // A clock value of 0 becomes 1, as walkSeedOf() does for given seeds.
    return seed != 0 ? seed : 1;
}

// A walk's seed from a seed of any size: the same for 1 to 2^32 - 1.
std::uint32_t walkSeedOf(std::uint64_t seed) {
    // The cast keeps the low 32 bits: 2^32 + 5 gives 5, while 2^32 gives 0 and so becomes 1.
    const auto walk = static_cast<std::uint32_t>(seed);
    return walk != 0 ? walk : 1;
}

// The lesion without the clamps of neurons beyond `neurons`.
Lesion withinNeurons(const Lesion& lesion, std::size_t neurons) {
    // With 4 neurons, a clamp on neuron 3 stays and one on neuron 4 goes. Held inputs carry over
    // unchanged.
    std::vector<Lesion::Clamp> kept;
    for (const Lesion::Clamp& clamp : lesion.clamps()) {
        if (clamp.neuron >= 0 && static_cast<std::size_t>(clamp.neuron) < neurons) kept.push_back(clamp);
    }
    return Lesion(lesion.heldInputs(), kept);
}
}  // namespace

// Without a seed given, startSeed takes the value of walkSeed, which works because walkSeed is
// declared, and so initialised, before it.
SceneFactory::SceneFactory(const CommandLine& commandLine)
    : sceneFile(commandLine.scene() ? *commandLine.scene() : OrbilonWorld::scene()),
      sceneFileName(commandLine.scene() ? commandLine.scenePath() : std::string()),
      walkSeed(commandLine.seed() ? walkSeedOf(*commandLine.seed()) : clockSeed()),
      startSeed(commandLine.seed() ? *commandLine.seed() : walkSeed),
      chosenController(commandLine.controller() ? commandLine.controller()->copy() : nullptr),
      controllerFileName(commandLine.controller() ? commandLine.controllerPath() : std::string()),
      currentLesion(commandLine.lesion()),
      chosenTask(commandLine.task() ? commandLine.task()->copy() : nullptr) {}

SceneFactory::~SceneFactory() = default;

std::size_t SceneFactory::neuronCount() const {
    return chosenController ? chosenController->neuronCount() : 0;
}

void SceneFactory::setLesion(const Lesion& lesion) {
    if (chosenController) {
        // May throw; currentLesion is assigned only after this, so it keeps the old lesion then.
        chosenController->setLesion(lesion);
    } else {
        // The random walk has no neurons either: a plain controller refuses
        // clamps as it would.
        Controller(Agent::inputCount, Agent::outputCount).setLesion(lesion);
    }
    currentLesion = lesion;
}

void SceneFactory::openScene(const std::string& path) {
    if (chosenTask && chosenTask->bringsScene()) {
        throw std::invalid_argument("the task " + chosenTask->name() +
                                    " places every body itself and takes no scene file");
    }
    SceneFile loaded = SceneFile::load(path);
    if (chosenTask) {
        try {
            // A trial whose result is dropped: it finds out now whether the task can start in this
            // scene. makeWorld() repeats the same draw with the same seed.
            drawStart(loaded);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(path + ": " + e.what() + " (for the task " + chosenTask->name() + ")");
        }
    }
    sceneFile = std::move(loaded);
    sceneFileName = path;
}

EpisodeStart SceneFactory::drawStart(const SceneFile& scene) const {
    EpisodeRandom random;
    // A new generator seeded alike on each call is what makes every reset give the same start.
    random.seed(startSeed);
    return chosenTask->drawStart(random, scene);
}

void SceneFactory::openController(const std::string& path) {
    std::unique_ptr<ParametricController> loaded = ParametricController::load(path);
    // Trimmed before it is set, because a controller refuses clamps of neurons it lacks.
    const Lesion kept = withinNeurons(currentLesion, loaded->neuronCount());
    loaded->setLesion(kept);
    chosenController = std::move(loaded);
    controllerFileName = path;
    currentLesion = kept;
}

std::unique_ptr<Controller> SceneFactory::controllerFor(std::size_t agent) const {
    std::unique_ptr<Controller> controller;
    if (chosenController) {
        controller = chosenController->copy();
    } else {
        // Each agent's walk has a seed made from the common one and its index, so it is the same
        // in every build.
        controller = std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount,
                                                            SceneFile::agentSeed(walkSeed, agent));
    }
    controller->setLesion(currentLesion);
    return controller;
}

std::unique_ptr<World> SceneFactory::makeWorld() const {
    // An episode has one deciding controller, so only that for agent 0 is made.
    if (chosenTask) return std::make_unique<EpisodeWorld>(chosenTask->copy(), drawStart(sceneFile), controllerFor(0));
    std::vector<std::unique_ptr<Controller>> controllers;
    for (std::size_t i = 0; i < sceneFile.agents.size(); ++i) controllers.push_back(controllerFor(i));
    auto world = std::make_unique<World>();
    sceneFile.build(*world, std::move(controllers));
    return world;
}

}  // namespace orbilon
