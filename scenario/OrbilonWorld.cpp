#include "scenario/OrbilonWorld.h"

#include <memory>

#include "model/BorderBody.h"
#include "model/CapsuleBody.h"
#include "model/DiscBody.h"
#include "scenario/Agent.h"

namespace {
constexpr double agentX = 2.5;
constexpr double agentY = 1.5;
constexpr double agentAngle = 0.0;
constexpr double agentAxisLength = 0.6;
constexpr double agentDiscRadius = 0.1;

// Radius, x and y of each free disc, in single precision: the scene starts
// from these numbers widened to double.
constexpr float freeDiscs[6][3] = {
    {0.1f, 5.0f, 3.0f},  {0.2f, 0.4f, 0.6f},   {0.1f, 0.8f, 0.9f},
    {0.2f, 1.7f, 2.8f},  {0.25f, 4.7f, 2.5f},  {0.1f, 3.5f, 1.0f},
};
constexpr double freeDiscCellOffset = 0.0;
constexpr double freeSensorScale = 0.5;

constexpr float capsuleHalfLength = 0.3f;
constexpr float capsuleRadius = 0.1f;
constexpr double capsuleX = 3.0;
constexpr float capsuleY = 2.2f;
constexpr double degree = 0.017453292519943295;
constexpr double capsuleAngle = 10.0 * degree;
}  // namespace

OrbilonWorld::OrbilonWorld() : OrbilonWorld(nullptr) {}

OrbilonWorld::OrbilonWorld(std::unique_ptr<Controller> controller) {
    addBody(std::make_unique<BorderBody>(0.0, 2.0, 1.0, 0.0, "left border"));
    addBody(std::make_unique<BorderBody>(6.0, 2.0, -1.0, 0.0, "right border"));
    addBody(std::make_unique<BorderBody>(3.0, 0.0, 0.0, 1.0, "bottom border"));
    addBody(std::make_unique<BorderBody>(3.0, 4.0, 0.0, -1.0, "upper border"));
    addBody(std::make_unique<Agent>(agentX, agentY, agentAngle, agentAxisLength, agentDiscRadius,
                      std::move(controller)));
    for (const auto& disc : freeDiscs) {
        addBody(std::make_unique<DiscBody>(static_cast<double>(disc[0]), static_cast<double>(disc[1]),
                             static_cast<double>(disc[2]), "", 0, freeDiscCellOffset,
                             freeSensorScale, blackColour, transparentColour));
    }
    addBody(std::make_unique<CapsuleBody>(static_cast<double>(capsuleHalfLength),
                            static_cast<double>(capsuleRadius), capsuleX,
                            static_cast<double>(capsuleY), capsuleAngle, "capsule 1", 0, 0,
                            freeSensorScale, blackColour, transparentColour));
}

OrbilonWorld::~OrbilonWorld() = default;

Agent& OrbilonWorld::agent() { return static_cast<Agent&>(*bodies[agentIndex]); }
