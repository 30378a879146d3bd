#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <orbilon/scenario/Lesion.h>
#include <orbilon/scenario/ParametricController.h>

namespace orbilon {

class CommandLine;
class OrbilonWorld;

// Builds the scene with the choices made at start-up, as often as asked: a
// reset gets the same scene and the same controller (the random walk seeded
// as at start, or a fresh copy of the controller read from its file, its
// neurons back at their initial state), with the lesion now in force.
class SceneFactory {
public:
    // Without a seed on the command line the clock is read once, here.
    explicit SceneFactory(const CommandLine& commandLine);

    std::unique_ptr<OrbilonWorld> makeWorld() const;

    std::uint32_t seed() const { return walkSeed; }
    // The controller each scene gets a copy of; null: the random walk.
    const ParametricController* controller() const { return chosenController.get(); }
    // 0 for the random walk and the linear controller.
    std::size_t neuronCount() const;

    const Lesion& lesion() const { return currentLesion; }
    // For the scenes built from now on. Throws std::invalid_argument, keeping
    // the lesion as it was, when it clamps neurons the controller lacks.
    void setLesion(const Lesion& lesion);

private:
    std::uint32_t walkSeed;
    std::unique_ptr<ParametricController> chosenController;
    Lesion currentLesion;
};

}  // namespace orbilon
