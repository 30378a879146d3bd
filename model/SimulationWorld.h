#pragma once

#include <cstdint>

namespace orbilon {

class Painter;

// What the application shell drives: anything that steps, reports its step
// length and draws itself through a painter. The mouse operations are the
// shell's way in; a world turns them into operations of its own.
class SimulationWorld {
public:
    SimulationWorld();
    virtual ~SimulationWorld();

    virtual double timeStep();
    // Every implementation counts its steps with countStep().
    virtual void step() = 0;
    virtual void draw(Painter& painter);
    virtual void setMousePosition(float x, float y);
    virtual void leftButtonDown(float x, float y);
    virtual void rightButtonDown(float x, float y);
    virtual void leftButtonUp(float x, float y);
    virtual void rightButtonUp(float x, float y);

    // Steps taken, modulo 2^32.
    std::uint32_t stepCount() const { return steps; }
    // The last mouse position handed in, in world coordinates.
    float mouseX() const { return pointerX; }
    float mouseY() const { return pointerY; }

protected:
    void countStep() { ++steps; }
    // For a world that restores a saved state.
    void setStepCount(std::uint32_t count) { steps = count; }

private:
    float pointerX;
    float pointerY;
    std::uint32_t steps;
};

}  // namespace orbilon
