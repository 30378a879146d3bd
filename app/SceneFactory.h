#pragma once

#include <cstdint>
#include <memory>

#include <orbilon/scenario/LinearController.h>

namespace orbilon {

class CommandLine;
class OrbilonWorld;

// Builds the scene with the choices made at start-up, as often as asked: a
// reset gets the same scene and the same controller: the random walk seeded
// as at start, or a fresh copy of the controller read from its file.
class SceneFactory {
public:
    // Without a seed on the command line the clock is read once, here.
    explicit SceneFactory(const CommandLine& commandLine);

    std::unique_ptr<OrbilonWorld> makeWorld() const;

    std::uint32_t seed() const { return walkSeed; }
    // The controller each scene gets a copy of; null: the random walk.
    const LinearController* controller() const { return chosenController.get(); }

private:
    std::uint32_t walkSeed;
    std::unique_ptr<LinearController> chosenController;
};

}  // namespace orbilon
