/*
 * Base behaviour a concrete world inherits or overrides: a fixed step length, a step counter shown
 * as status text, and mouse input that only updates the stored pointer.
 */
#include <orbilon/model/SimulationWorld.h>

#include <cstdio>

#include <orbilon/draw/Painter.h>

namespace orbilon {

namespace {
constexpr double defaultTimeStep = 0.02;
}

SimulationWorld::SimulationWorld() : pointerX(0.0f), pointerY(0.0f), steps(0) {}

SimulationWorld::~SimulationWorld() = default;

double SimulationWorld::timeStep() { return defaultTimeStep; }

void SimulationWorld::draw(Painter& painter) {
    // The longest text, "Step: 4294967295", needs 17 bytes with its terminator.
    char text[32];
    std::snprintf(text, sizeof text, "Step: %u", static_cast<unsigned>(steps));
    painter.showStatus(text, 0);
}

void SimulationWorld::setMousePosition(float x, float y) {
    pointerX = x;
    pointerY = y;
}

// Buttons go through the virtual setMousePosition, so an override of it also receives every press
// and release not itself overridden.
void SimulationWorld::leftButtonDown(float x, float y) { setMousePosition(x, y); }
void SimulationWorld::rightButtonDown(float x, float y) { setMousePosition(x, y); }
void SimulationWorld::leftButtonUp(float x, float y) { setMousePosition(x, y); }
void SimulationWorld::rightButtonUp(float x, float y) { setMousePosition(x, y); }

}  // namespace orbilon
