#pragma once

#include <cstdint>

namespace orbilon {

class Painter;

// What the application shell drives: anything that steps, reports its step
// length and draws itself through a painter.
class SimulationWorld {
public:
    SimulationWorld();
    virtual ~SimulationWorld();

    virtual double timeStep();
    // Every implementation increments stepCount once per call.
    virtual void step() = 0;
    virtual void draw(Painter& painter);
    virtual void setMousePosition(float x, float y);
    virtual void leftButtonDown(float x, float y);
    virtual void rightButtonDown(float x, float y);
    virtual void leftButtonUp(float x, float y);
    virtual void rightButtonUp(float x, float y);

    float mouseX;
    float mouseY;
    std::uint32_t stepCount;
};

}  // namespace orbilon
