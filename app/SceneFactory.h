#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <orbilon/scenario/Lesion.h>
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/SceneFile.h>
#include <orbilon/scenario/Task.h>

namespace orbilon {

class CommandLine;
class EpisodeStart;
class World;

// Builds the scene with the choices made so far, as often as asked: a reset
// gets the same scene and the same controllers (each agent's random walk
// seeded as at start, or a fresh copy of the controller read from its file,
// its neurons back at their initial state), with the lesion now in force.
// The scene and the controller may be replaced, from files, between builds.
// With a task, each build is the same episode of it: its start drawn from
// the seed in the scene, or in the scene the task brings.
class SceneFactory {
public:
    // Without a seed on the command line the clock is read once, here.
    explicit SceneFactory(const CommandLine& commandLine);
    ~SceneFactory();

    // A world of the scene, every agent deciding with its own controller; a
    // TaskWorld with a task.
    std::unique_ptr<World> makeWorld() const;

    // Scene files and controller files for the builds from now on. Each
    // throws (FileFormatError naming the file, the line and the problem)
    // and keeps what it had when the file cannot be used. A new controller
    // keeps the lesion's inputs, and its clamps of the neurons it has. A
    // task that brings its own scene refuses every scene file, and another
    // task one it cannot draw a start in.
    void openScene(const std::string& path);
    void openController(const std::string& path);

    const SceneFile& scene() const { return sceneFile; }
    // Empty for the program's own scene.
    const std::string& scenePath() const { return sceneFileName; }
    // Of the random walk; of a task's episode, which a walk in it takes
    // modulo 2^32 (1 where that is 0).
    std::uint32_t seed() const { return walkSeed; }
    std::uint64_t episodeSeed() const { return startSeed; }
    // Null: none.
    const Task* task() const { return chosenTask.get(); }
    // The controller each agent gets a copy of; null: the random walk.
    const ParametricController* controller() const { return chosenController.get(); }
    // Empty for the random walk.
    const std::string& controllerPath() const { return controllerFileName; }
    // 0 for the random walk and the linear controller.
    std::size_t neuronCount() const;

    const Lesion& lesion() const { return currentLesion; }
    // For the scenes built from now on. Throws std::invalid_argument, keeping
    // the lesion as it was, when it clamps neurons the controller lacks.
    void setLesion(const Lesion& lesion);

private:
    std::unique_ptr<Controller> controllerFor(std::size_t agent) const;
    EpisodeStart drawStart(const SceneFile& scene) const;

    SceneFile sceneFile;
    std::string sceneFileName;
    std::uint32_t walkSeed;
    std::uint64_t startSeed;
    std::unique_ptr<ParametricController> chosenController;
    std::string controllerFileName;
    Lesion currentLesion;
    std::unique_ptr<Task> chosenTask;
};

}  // namespace orbilon
