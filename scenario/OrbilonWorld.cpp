/*
 * Holds the numbers of the fixed scene and turns them into a world. The constructors make a
 * SceneFile from them, so they pass the same checks as a scene read from text, and its build()
 * fills this world with bodies.
 */
#include <orbilon/scenario/OrbilonWorld.h>

#include <memory>
#include <utility>
#include <vector>

#include <orbilon/scenario/Agent.h>

namespace orbilon {

namespace {
constexpr double agentX = 2.5;
constexpr double agentY = 1.5;
constexpr double agentAngle = 0.0;

// Radius, x and y of each free disc, in single precision: the scene starts
// from these numbers widened to double.
constexpr float freeDiscs[6][3] = {
    {0.1f, 5.0f, 3.0f},  {0.2f, 0.4f, 0.6f},   {0.1f, 0.8f, 0.9f},
    {0.2f, 1.7f, 2.8f},  {0.25f, 4.7f, 2.5f},  {0.1f, 3.5f, 1.0f},
};

// Single precision, like the free discs: 0.3f widens to about 0.300000012, so a double literal
// here would start the scene from different numbers.
constexpr float capsuleHalfLength = 0.3f;
constexpr float capsuleRadius = 0.1f;
constexpr double capsuleX = 3.0;
constexpr float capsuleY = 2.2f;
constexpr double degree = 0.017453292519943295;
constexpr double capsuleAngle = 10.0 * degree;
}  // namespace

SceneFile OrbilonWorld::scene() {
    SceneFile scene(width, height);
    scene.addAgent(agentX, agentY, agentAngle);
    for (const auto& disc : freeDiscs) {
        scene.addDisc(static_cast<double>(disc[0]), static_cast<double>(disc[1]),
                      static_cast<double>(disc[2]));
    }
    scene.addCapsule(static_cast<double>(capsuleHalfLength), static_cast<double>(capsuleRadius),
                     capsuleX, static_cast<double>(capsuleY), capsuleAngle);
    return scene;
}

OrbilonWorld::OrbilonWorld() : OrbilonWorld(nullptr) {}

OrbilonWorld::OrbilonWorld(std::unique_ptr<Controller> controller) {
    std::vector<std::unique_ptr<Controller>> controllers;
    controllers.push_back(std::move(controller));
    scene().build(*this, std::move(controllers));
}

OrbilonWorld::~OrbilonWorld() = default;

// Bodies 0 to 3 are the walls that build() adds first, which puts the agent at 4. The cast is
// unchecked, so a change to that order must change agentIndex too.
Agent& OrbilonWorld::agent() { return static_cast<Agent&>(*bodies()[agentIndex]); }

const Agent& OrbilonWorld::agent() const { return static_cast<const Agent&>(*bodies()[agentIndex]); }

}  // namespace orbilon
