#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <orbilon/math/Vector2.h>
#include <orbilon/model/BroadPhase.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/ContactSolver.h>
#include <orbilon/model/SimulationWorld.h>
#include <orbilon/model/StateBuffer.h>

namespace orbilon {

class Body;

// The rigid-body world: owns the bodies and the contact solver, advances time
// in fixed steps (broad phase, pair tests, solver) and lets the mouse drag a
// body with a spring.
class World : public SimulationWorld {
public:
    static constexpr double springConstant = 5.0;  // mouse spring, force per unit distance

    World();
    ~World() override;

    World(const World&) = delete;
    World& operator=(const World&) = delete;

    double timeStep() override;
    void step() override;
    void draw(Painter& painter) override;
    void leftButtonDown(float x, float y) override;
    void leftButtonUp(float x, float y) override;

    // Fills the contact list: the broad phase, then the bodies' pair tests.
    virtual void findContacts();
    virtual void controlBodies();

    // Takes ownership; returns the body for the caller's convenience.
    Body* addBody(std::unique_ptr<Body> body);

    // Everything that decides the following steps: time and counter, the
    // mouse and a grab in progress, the broad phase's order and every body
    // with its parts and controllers. Saving into a buffer that held a state
    // before allocates nothing.
    void saveState(StateBuffer& out) const;
    // Reads a state saved by a world built the same way (this one or
    // another); false, with nothing changed, when the state does not fit.
    bool restoreState(const StateBuffer& in);

    void grabAt(float x, float y);
    void releaseGrab();
    void applyMouseSpring();

    // Read-only views for a display.
    // A contact of the last step: where it is, the direction in which it
    // pushes the first body of its pair, and the solver's force.
    struct ContactView {
        Vector2 point;
        Vector2 normal;
        double force;
    };
    std::vector<ContactView> contactViews() const;
    // The grabbed point of the held body in world coordinates; none while
    // nothing is held.
    std::optional<Vector2> grabbedPoint() const;
    // The last step's contact pairs and the solver that found their forces.
    const ContactList& contacts() const { return contactList; }
    const ContactSolver& contactSolver() const { return solver; }

    Body* grabbedBody = nullptr;  // may be a part of a compound body, not in `bodies`
    Vector2 grabOffset;           // grab point in the grabbed body's own frame
    std::vector<std::unique_ptr<Body>> bodies;
    double stepLength;
    double time = 0.0;

private:
    void numberContacts();
    // How the state of each body is laid out: the body count, then the
    // count of numbers each body saves.
    void saveLayout(StateBuffer& out) const;
    bool grabbedPart(int& body, int& part) const;

    mutable StateBuffer layoutCheck;
    void solveContacts();

    ContactList contactList;
    ContactSolver solver;
    // Pairs of bodies whose boxes overlap, and the order of the bodies'
    // internal contacts.
    BroadPhase broadPhase;
};

}  // namespace orbilon
