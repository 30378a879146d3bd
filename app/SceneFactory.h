#pragma once

#include <cstdint>
#include <memory>

class CommandLine;
class OrbilonWorld;

// Builds the scene with the choices made at start-up, as often as asked: a
// reset gets the same scene and the same controller, seeded as at start.
class SceneFactory {
public:
    // Without a seed on the command line the clock is read once, here.
    explicit SceneFactory(const CommandLine& commandLine);

    std::unique_ptr<OrbilonWorld> makeWorld() const;

    std::uint32_t seed() const { return walkSeed; }

private:
    std::uint32_t walkSeed;
};
