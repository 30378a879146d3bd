/*
 * Lets a test observe what reaches the world: mouse calls are logged in arrival order before any
 * forwarding to SimulationWorld, and drawing adds a black circle after the base picture, so it
 * lies on top.
 */
#include "RecordingWorld.h"

#include <orbilon/draw/Painter.h>

namespace orbilon {

// An empty onStep is skipped, since calling it would throw.
void RecordingWorld::step() {
    countStep();
    if (onStep) onStep();
}

void RecordingWorld::draw(Painter& painter) {
    ++draws;
    SimulationWorld::draw(painter);
    painter.setPenColour(blackColour);
    painter.setBrushColour(blackColour);
    painter.drawCircle(3, 2, 0.25f);
}

void RecordingWorld::setMousePosition(float x, float y) {
    mouseCalls.push_back({"setMousePosition", x, y});
    SimulationWorld::setMousePosition(x, y);
}

// Logged only; left presses and releases are not forwarded to the base class.
void RecordingWorld::leftButtonDown(float x, float y) {
    mouseCalls.push_back({"leftButtonDown", x, y});
}

void RecordingWorld::rightButtonDown(float x, float y) {
    mouseCalls.push_back({"rightButtonDown", x, y});
    SimulationWorld::rightButtonDown(x, y);
}

void RecordingWorld::leftButtonUp(float x, float y) {
    mouseCalls.push_back({"leftButtonUp", x, y});
}

void RecordingWorld::rightButtonUp(float x, float y) {
    mouseCalls.push_back({"rightButtonUp", x, y});
    SimulationWorld::rightButtonUp(x, y);
}

}  // namespace orbilon
