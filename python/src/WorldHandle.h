#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include <orbilon/model/StateBuffer.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/Lesion.h>
#include "StepListener.h"

namespace orbilon {

// A world as Python sees it: the bodies in a box, the agents by index, and
// stepping that leaves the world as it was when a Python controller fails.
class WorldHandle {
public:
    // A box of width x height with its four walls and nothing inside.
    WorldHandle(double width, double height);
    // Takes a built world whose walls enclose 0 <= x <= width, 0 <= y <= height.
    WorldHandle(std::unique_ptr<World> world, double width, double height);
    virtual ~WorldHandle();

    WorldHandle(const WorldHandle&) = delete;
    WorldHandle& operator=(const WorldHandle&) = delete;

    World& world() { return *simulation; }
    const World& world() const { return *simulation; }
    double width() const { return boxWidth; }
    double height() const { return boxHeight; }

    std::size_t agentCount() const { return agents.size(); }
    Agent& agent(std::size_t index);

    // Each checks its arguments (ValueError) and returns the new body's
    // first row in state().
    std::size_t addDisc(double radius, double x, double y);
    std::size_t addCapsule(double halfLength, double radius, double x, double y, double angle);
    // Returns the agent's index.
    std::size_t addAgent(double x, double y, double angle, std::unique_ptr<Controller> controller);

    // With a Python controller on board every step is preceded by a saved
    // state, restored when the step raises.
    void step(std::uint64_t count);
    bool callsPython() const;
    // ValueError (the old lesion kept) when it does not fit the controller.
    void setLesion(std::size_t agent, const Lesion& lesion);

    void save(StateBuffer& out) const { simulation->saveState(out); }
    // ValueError when the state comes from a world built differently.
    void restore(const StateBuffer& in);

    const std::vector<Agent*>& agentList() const { return agents; }

    // Told after every step that step() makes (a recording); null for none.
    void listen(StepListener* l) { listener = l; }
    StepListener* listening() const { return listener; }

    // A SceneBatch stepping this world with the interpreter lock released
    // lends it for that time; a call from Python meanwhile can only come from
    // another thread, and requireAtHand() refuses it (ValueError). Both
    // with the interpreter lock held.
    bool lent() const { return lentOut; }
    void lend(bool out) { lentOut = out; }
    void requireAtHand() const;

protected:
    void adopt(std::unique_ptr<Body> body);
    void findAgents();

private:
    void requireInside(double xMin, double yMin, double xMax, double yMax, const char* what) const;

    std::unique_ptr<World> simulation;
    double boxWidth;
    double boxHeight;
    std::vector<Agent*> agents;
    StateBuffer beforeStep;
    bool lentOut = false;
    StepListener* listener = nullptr;
};

// The controller an argument asks for: None gives the random walk with
// `seed` (0: from the clock), a LinearController or CtrnnController a copy of
// it in its initial state with its lesion, a callable a PythonController;
// anything else raises ValueError. A lesion or clamp given (not None)
// replaces the controller's own.
std::unique_ptr<Controller> controllerFrom(pybind11::handle controller, std::uint32_t seed);
std::unique_ptr<Controller> controllerFrom(pybind11::handle controller, std::uint32_t seed,
                                           pybind11::handle lesion, pybind11::handle clamp);
// None -> 0 (from the clock); otherwise an int in [1, 2**32 - 1].
std::uint32_t seedFrom(pybind11::handle seed);

}  // namespace orbilon
