#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <orbilon/model/Body.h>
#include <orbilon/scenario/Controller.h>

namespace orbilon {

class BorderBody;
class DiscBody;
class EyeBody;

// The creature "Orbilon": two discs side by side, joined by a spring along the
// axis between their centres. Each disc has a forward drive, an eye and a ring
// of touch cells; every step a controller maps the 35 sensor values to 5
// commands. To the world it is one body with an unbounded box, so it meets
// every other body and hands each pair to its discs and eyes.
class Agent : public Body {
public:
    static constexpr int inputCount = 35;
    static constexpr int outputCount = 5;
    static constexpr double maxRestLength = 0.8;
    static constexpr double maxDriveForce = 0.5;
    // The spring pulls with the full drive force at a fifth of maxRestLength.
    static constexpr double springStiffness = maxDriveForce / (maxRestLength * 0.2);
    // The shape of the agent in every scene: discs of this radius, this far apart.
    static constexpr double sceneAxisLength = 0.6;
    static constexpr double sceneDiscRadius = 0.1;

    // A null controller gets a clock-seeded random walk.
    Agent(double x, double y, double angle, double axisLength, double discRadius,
          std::unique_ptr<Controller> controller);
    ~Agent() override;

    void draw(Painter& painter) override;
    bool collideWithCapsule(Body& capsule, ContactList* list) override;
    bool collideWithDisc(Body& disc, ContactList* list) override;
    bool collideWithBorder(Body& border, ContactList* list) override;
    bool collide(Body& other, ContactList* list) override;
    void collideWithEach(Body* const* others, std::size_t count, ContactList& list) override;
    void integrate(double dt) override;
    void computeFreeVelocity() override;
    void applyContactForces(const ContactList& list) override;
    void control() override;
    void collideInternal(ContactList& list) override;
    void clearContacts() override;
    bool pick(const Vector2& worldPoint, Vector2& grabOffset,
              const Body*& picked) const override;
    void saveState(StateBuffer& out) const override;
    void restoreState(const StateBuffer& in) override;
    Body* part(int i) override;

    DiscBody& leftDisc() { return *discs[0]; }
    DiscBody& rightDisc() { return *discs[1]; }
    const DiscBody& leftDisc() const { return *discs[0]; }
    const DiscBody& rightDisc() const { return *discs[1]; }
    EyeBody& leftEye() { return *eyes[0]; }
    EyeBody& rightEye() { return *eyes[1]; }
    const EyeBody& leftEye() const { return *eyes[0]; }
    const EyeBody& rightEye() const { return *eyes[1]; }
    // Its inputs are the agent's 35 sensor values, its outputs the 5 commands.
    Controller& decisionMaker() {
        catchUpSensing();
        return *controller;
    }
    const Controller& decisionMaker() const {
        catchUpSensing();
        return *controller;
    }
    // What the controller received in the last control phase: the sensed
    // values, with a lesion's inputs held at 0.
    const std::vector<float>& inputs() const {
        catchUpSensing();
        return controller->inputs;
    }
    // The 35 values the agent itself sensed in the last control phase,
    // whatever its controller's lesion.
    const float* sensed() const {
        catchUpSensing();
        return sensedValues;
    }

    // The agent's two halves mirrored into each other: the input or output
    // that the other half has in the place of `index` (right eye cell c and
    // left eye cell 6 - c, right touch cell c and left touch cell 7 - c, the
    // pushes, the drives; the axis and the spring are their own mirrors).
    static int mirroredInput(int index);
    static int mirroredOutput(int index);

    // The one way an action reaches the agent: five outputs in [0, 1]
    // (forward and backward drive of the right half, of the left half, and
    // the spring's length) become the commands that move it in the coming
    // step. The control phase passes its controller's outputs; a driver
    // outside (Python, a window) passes its own, for an agent whose
    // controller does not decide.
    void act(const float* outputs);
    // The outputs of the last action.
    const float* outputs() const { return actedOutputs; }

    // Puts the agent as a recording saw it, for drawing a recorded step: the
    // discs at these poses (the agent's own pose follows from them), the
    // drives' pushes as motorForce(0) and (1), and the eyes' cells, the
    // right eye's 7 and then the left's. Commands and velocities stay.
    void showRecorded(const Vector2& left, double leftAngle, const Vector2& right, double rightAngle,
                      const Vector2& leftPush, const Vector2& rightPush, const double* eyeCells);

    // Moves both discs so that their midpoint is (x, y) and the axis points
    // along `angle`, keeping the axis length; velocities are left alone.
    void placeAt(double x, double y, double angle);

    // [0] left, [1] right.
    double axisLength() const { return axis; }
    double driveCommand(int side) const { return driveCommands[side]; }
    double driveForce(int side) const { return driveForces[side]; }
    const Vector2& motorForce(int side) const { return motorForces[side]; }
    double lengthCommand() const { return springCommand; }
    double restLength() const { return springRestLength; }
    double sinAngle() const { return sine; }
    double cosAngle() const { return cosine; }

    // Whether the two discs are too far apart along x or y to be within the
    // contact tolerance: their pair test would make no contact.
    static bool outOfReach(const DiscBody& a, const DiscBody& b);
    // The same for a disc and a wall.
    static bool outOfReach(const BorderBody& wall, const DiscBody& disc);

private:
    double axis;
    std::unique_ptr<DiscBody> discs[2];  // [0] left, [1] right
    std::unique_ptr<EyeBody> eyes[2];    // mounted on discs[0] and discs[1]
    double driveCommands[2];             // signed, in [-1, 1]
    double driveForces[2];
    Vector2 motorForces[2];  // the drive forces of the last step, for drawing
    double springCommand;
    double springRestLength;
    double sine;
    double cosine;
    std::unique_ptr<Controller> controller;
    float actedOutputs[outputCount] = {};
    mutable float sensedValues[inputCount] = {};
    float padded[outputCount] = {};

    // Set while the agent hands a pair to the other body to learn its kind.
    bool handingOver = false;

    // Each disc, then its eye, meets `other` through the generic dispatch.
    bool collideParts(Body& other, ContactList* list);
    bool meetDisc(DiscBody& other, ContactList* list);
    bool meetWall(Body& border, ContactList* list);
    void updatePose();

    // What the sensed values are worked out from besides the cells, as the
    // control phase found it: the step's motion goes on to change it.
    struct SensedMotion {
        double angle;
        double axis;
        Vector2 velocities[2];   // [0] left, [1] right
        std::uint64_t held;      // the inputs the lesion held
    };
    // A controller that reads no inputs (the random walk) has no use for the
    // sensed values in the step, so the control phase keeps their motion and
    // they are worked out when first asked for, before the next step's
    // sensing starts over. Every way to them from outside goes through
    // catchUpSensing; whatever overwrites them drops the wait.
    mutable bool sensingWaits = false;
    mutable SensedMotion waitingMotion{};
    SensedMotion motionNow() const;
    void catchUpSensing() const {
        if (!sensingWaits) return;
        sensingWaits = false;
        fillInputs(waitingMotion);
    }
    void fillInputs(const SensedMotion& motion) const;
    // The disc's momentum along the forward direction in units of the full
    // drive force; theta = -(angle + π/2).
    static double forwardPush(const DiscBody& disc, const Vector2& velocity, double cosTheta,
                              double sinTheta);
    static void splitPush(double push, float* pair);
    const float* controllerOutputs();
};

}  // namespace orbilon
