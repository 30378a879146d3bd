#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <orbilon/math/Vector2.h>
#include <orbilon/model/SimulationWorld.h>
#include <orbilon/model/StateBuffer.h>

namespace orbilon {

class Body;
class ContactList;

// The rigid-body world: owns the bodies and the contact solver, advances time
// in fixed steps (broad phase, pair tests, solver) and lets a spring drag a
// body by a point (the grab).
class World : public SimulationWorld {
public:
    static constexpr double springConstant = 5.0;  // grab spring, force per unit distance

    World();
    ~World() override;

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    double timeStep() override;
    void step() override;
    void draw(Painter& painter) override;
    // The shell's mouse, adapted to the grab: every position handed in moves
    // the grab's target, a left press grabs, a left release lets go.
    void setMousePosition(float x, float y) override;
    void leftButtonDown(float x, float y) override;
    void leftButtonUp(float x, float y) override;

    // Fills the contact list: the broad phase, then the bodies' pair tests.
    virtual void findContacts();
    virtual void controlBodies();

    // Takes ownership; returns the body for the caller's convenience.
    Body* addBody(std::unique_ptr<Body> body);
    // Every body, in the order added. The list is the world's; the bodies
    // may be changed between steps.
    const std::vector<std::unique_ptr<Body>>& bodies() const { return bodyList; }
    double time() const { return elapsed; }

    // The grab, in world coordinates. grabAt takes hold of the first body
    // added that lies under the point (or of its part there) and moves the
    // target to the point; a miss changes nothing and answers false. While a
    // body is held, each step a spring pulls the grabbed point towards the
    // target.
    bool grabAt(float x, float y);
    void moveGrabTarget(float x, float y);
    void releaseGrab();
    // The held body (perhaps a part of a compound body), or null.
    const Body* grabbedBody() const { return held; }
    // The grabbed point in the held body's own frame.
    const Vector2& grabOffset() const { return heldOffset; }
    float grabTargetX() const { return targetX; }
    float grabTargetY() const { return targetY; }
    // The grabbed point of the held body in world coordinates; none while
    // nothing is held.
    std::optional<Vector2> grabbedPoint() const;
    // The step's spring phase: pulls the grabbed point towards the target.
    // Only while a body is held.
    void applyMouseSpring();

    // Everything that decides the following steps: time and counter, the
    // grab and its target, the broad phase's order and every body with its
    // parts and controllers. Saving into a buffer that held a state before
    // allocates nothing.
    void saveState(StateBuffer& out) const;
    // Reads a state saved by a world built the same way (this one or
    // another); false, with nothing changed, when the state does not fit.
    bool restoreState(const StateBuffer& in);

    // A contact of the last step: where it is, the direction in which it
    // pushes the first body of its pair, and the solver's force.
    struct ContactView {
        Vector2 point;
        Vector2 normal;
        double force;
    };
    std::vector<ContactView> contactViews() const;
    // The last step's contact pairs (an internal type: for the library's
    // own tests and tools).
    const ContactList& contacts() const;

private:
    // The contact pipeline's storage, kept out of this header.
    struct Pipeline;
    friend struct WorldTestAccess;

    void numberContacts();
    void solveContacts();
    // How the state of each body is laid out: the body count, then the
    // count of numbers each body saves.
    void saveLayout(StateBuffer& out) const;
    bool grabbedPart(int& body, int& part) const;

    std::vector<std::unique_ptr<Body>> bodyList;
    double stepLength;
    double elapsed = 0.0;
    Body* held = nullptr;  // may be a part of a compound body, not in bodyList
    Vector2 heldOffset;
    float targetX = 0.0f;
    float targetY = 0.0f;
    std::unique_ptr<Pipeline> pipeline;
    mutable StateBuffer layoutCheck;
    std::vector<std::uint32_t> sweepNumbers;  // restoreState's check and order of the sweep list
};

}  // namespace orbilon
