#pragma once

#include <functional>
#include <string>
#include <vector>

#include <orbilon/model/SimulationWorld.h>

namespace orbilon {

// A world for driving the window: counts steps, records mouse calls and
// draws a black circle at (3, 2) with its status text.
class RecordingWorld : public SimulationWorld {
public:
    struct MouseCall {
        std::string operation;
        float x;
        float y;
    };

    void step() override;
    void draw(Painter& painter) override;
    void setMousePosition(float x, float y) override;
    void leftButtonDown(float x, float y) override;
    void rightButtonDown(float x, float y) override;
    void leftButtonUp(float x, float y) override;
    void rightButtonUp(float x, float y) override;

    std::vector<MouseCall> mouseCalls;
    int draws = 0;
    // Called on every step, e.g. to note the time of the step.
    std::function<void()> onStep;

    using SimulationWorld::setStepCount;
};

}  // namespace orbilon
