#include <orbilon/scenario/Agent.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <orbilon/draw/Painter.h>
#include <orbilon/model/BodyMotion.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/EyeBody.h>
#include <orbilon/model/PairDispatch.h>
#include <orbilon/model/StateBuffer.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/math/Angles.h>

namespace orbilon {

namespace {

constexpr int touchCells = 8;
constexpr double leftCellOffset = 2.748893571891069;     // 7π/8
constexpr double rightCellOffset = 0.39269908169872414;  // π/8
constexpr double discSensorScale = 0.1;
constexpr double agentSensorScale = 0.5;

constexpr int eyeCells = 7;
constexpr double eyeAngleOffset = quarterTurn;  // the eyes look forward
constexpr double eyeFieldOfView = 1.832595714594046;  // 7π/12

constexpr std::uint32_t clockSeed = 0;

// Checked for every body in the world, so written out here to be inlined.
// The slack covers the rounding of the pair tests' distances and gaps.
constexpr double reachSlack = 1.0 + 1.0e-9;

// Two discs whose centres are (dx, dy) apart and whose radii add up to `radii`.
inline bool discsOutOfReach(double dx, double dy, double radii) {
    // Each axis is compared on its own, which avoids a square root and never rejects a pair within
    // reach. With radii 0.2 and dx = dy = 0.19 the centres are about 0.27 apart, yet the pair
    // still goes on to the exact test.
    const double reach = (radii + contactTolerance) * reachSlack;
    return std::fabs(dx) > reach || std::fabs(dy) > reach;
}

inline bool wallOutOfReach(const BorderBody& wall, const DiscBody& disc) {
    const Vector2& p = disc.position;
    const Vector2& w = wall.position;
    const Vector2& n = wall.normal;
    // The left side is the signed distance of the disc's centre from the wall along its normal. It
    // is negative behind the wall, so a disc that has slipped through still reaches the pair test.
    return (p.y - w.y) * n.y + (p.x - w.x) * n.x > (disc.radius + contactTolerance) * reachSlack;
}

// Looked up once: drawing runs every frame.
const Colour discFillColour("gray");
const Colour axisColour("green");

// Input layout of the controller.
constexpr int rightEyeInputs = 0;
// Each offset is the previous one plus the length of its block: 7 + 7 eye cells, 8 + 8 touch
// cells, 1 axis value and 2 + 2 pushes make 35. A change in the cell counts must move every offset
// after it.
constexpr int leftEyeInputs = 7;
constexpr int rightTouchInputs = 14;
constexpr int leftTouchInputs = 22;
constexpr int axisInput = 30;
constexpr int rightPushInputs = 31;
constexpr int leftPushInputs = 33;
}  // namespace

Agent::Agent(double x, double y, double angle_, double axisLength_, double discRadius,
             std::unique_ptr<Controller> controller_)
    : Body("Orbilon", 0, agentSensorScale, blackColour, transparentColour),
      axis(axisLength_),
      driveCommands{0.0, 0.0},
      driveForces{0.0, 0.0},
      springCommand(1.0),
      springRestLength(maxRestLength),
      sine(std::sin(angle_)),
      cosine(std::cos(angle_)),
      controller(controller_ ? std::move(controller_)
                             : std::make_unique<RandomWalkController>(inputCount, outputCount,
                                                                      clockSeed)) {
    // A disc, capsule or wall comes back through its pair test for the
    // agent's kind (collide below), so the world may go there directly.
    declareKind(Kind::handsOver, typeid(Agent));
    position = Vector2(x, y);
    angle = angle_;
    placeBox(Vector2(-unboundedBox, -unboundedBox), Vector2(unboundedBox, unboundedBox));

    const Vector2 left(x - cosine * axis * 0.5, y - axis * sine * 0.5);
    const Vector2 right(x + cosine * axis * 0.5, y + axis * sine * 0.5);
    discs[0] = std::make_unique<DiscBody>(discRadius, left.x, left.y, "left body", touchCells,
                                          leftCellOffset, discSensorScale, blackColour,
                                          transparentColour);
    discs[1] = std::make_unique<DiscBody>(discRadius, right.x, right.y, "right body",
                                          touchCells, rightCellOffset, discSensorScale,
                                          blackColour, transparentColour);
    // Each eye at its disc's centre, which collideWithDisc relies on.
    for (int i = 0; i < 2; ++i) {
        eyes[i] = std::make_unique<EyeBody>(discs[i].get(), 0.0, 0.0, eyeAngleOffset,
                                            eyeFieldOfView, eyeCells, "");
    }
}

Agent::~Agent() = default;

void Agent::draw(Painter& painter) {
    painter.setBrushColour(discFillColour);
    for (int i = 0; i < 2; ++i) {
        eyes[i]->draw(painter);
        discs[i]->draw(painter);
        painter.drawVector(discs[i]->position, motorForces[i]);
    }
    painter.setBrushColour(transparentColour);
    painter.setPenColour(axisColour);
    painter.drawLine(static_cast<float>(discs[0]->position.x),
                     static_cast<float>(discs[0]->position.y),
                     static_cast<float>(discs[1]->position.x),
                     static_cast<float>(discs[1]->position.y));
    painter.setPenColour(blackColour);
}

// The other body is handed the agent so that it comes back through the
// pair test for its kind, where the discs and eyes meet it directly. A body
// of another kind hands the pair straight back, and meets the parts one by one.
bool Agent::collide(Body& other, ContactList* list) {
    // The flag tells the two entries apart: the first call hands the agent to the other body, and
    // a call that comes back during that hand-over is split into parts. Without it, two bodies
    // that each defer to the other would call each other forever.
    if (handingOver) return collideParts(other, list);
    handingOver = true;
    const bool touched = other.collide(*this, list);
    handingOver = false;
    return touched;
}

bool Agent::collideParts(Body& other, ContactList* list) {
    bool touched = false;
    for (int i = 0; i < 2; ++i) {
        if (discs[i]->collide(other, list)) touched = true;
        // What an eye sees is not a contact, so its result does not count towards touched.
        eyes[i]->collide(other, list);
    }
    return touched;
}

bool Agent::outOfReach(const DiscBody& a, const DiscBody& b) {
    return discsOutOfReach(b.position.x - a.position.x, b.position.y - a.position.y,
                           a.radius + b.radius);
}

bool Agent::outOfReach(const BorderBody& wall, const DiscBody& disc) {
    return wallOutOfReach(wall, disc);
}

// As collideParts would have it: each disc hands itself to the other disc's
// pair test, and each eye sights the other disc. The eyes sit at their discs'
// centres, so one difference of centres serves both.
bool Agent::collideWithDisc(Body& disc, ContactList* list) {
    return meetDisc(static_cast<DiscBody&>(disc), list);
}

// Inline here: the agent meets every disc of the world, every step.
inline bool Agent::meetDisc(DiscBody& other, ContactList* list) {
    const Vector2& c = other.position;
    bool touched = false;
    for (int i = 0; i < 2; ++i) {
        DiscBody& mine = *discs[i];
        const double dx = c.x - mine.position.x;
        const double dy = c.y - mine.position.y;
        // The other disc's own test: it may be of a class derived from DiscBody.
        if (!discsOutOfReach(dx, dy, other.radius + mine.radius) && other.collideWithDisc(mine, list))
            touched = true;
        eyes[i]->sightDisc(other, dx, dy);
    }
    return touched;
}

// As the world's dispatch meets each pair, without a virtual call for each.
// The discs of exactly their class, most of the partners, are met here, with
// the eyes' cheap rejections taken once (and again after a sighting, which
// may fill a cell).
void Agent::collideWithEach(Body* const* others, std::size_t count, ContactList& list) {
    // The halves stay where they are while they meet the others: their
    // places are kept at hand, and each half is met as its own case.
    const Vector2 at[2] = {discs[0]->position, discs[1]->position};
    const double radius[2] = {discs[0]->radius, discs[1]->radius};
    const EyeBody::Rejection* view[2] = {&eyes[0]->rejection(), &eyes[1]->rejection()};
    const auto meetHalf = [&](int i, DiscBody& disc) {
        const double dx = disc.position.x - at[i].x;
        const double dy = disc.position.y - at[i].y;
        if (!discsOutOfReach(dx, dy, disc.radius + radius[i])) disc.DiscBody::collideWithDisc(*discs[i], &list);
        if (view[i]->passesOver(dx, dy, disc.radius)) return;
        eyes[i]->sightDiscInFull(disc);
        view[i] = &eyes[i]->rejection();
    };
    for (std::size_t k = 0; k < count; ++k) {
        Body& other = *others[k];
        if (other.kind() != Kind::disc) {
            switch (other.kind()) {
                case Kind::capsule: Agent::collideWithCapsule(other, &list); break;
                case Kind::border: Agent::collideWithBorder(other, &list); break;
                default: PairDispatch::meet(*this, other, list); break;
            }
            view[0] = &eyes[0]->rejection();
            view[1] = &eyes[1]->rejection();
            continue;
        }
        DiscBody& disc = static_cast<DiscBody&>(other);
        meetHalf(0, disc);
        meetHalf(1, disc);
    }
}

// A disc farther from a capsule's centre, along x or y, than the half length
// and both radii cannot touch it (a capsule of a derived class is always
// asked).
bool Agent::collideWithCapsule(Body& capsule, ContactList* list) {
    const CapsuleBody& shape = static_cast<const CapsuleBody&>(capsule);
    const bool plain = capsule.kind() == Kind::capsule;
    bool touched = false;
    for (int i = 0; i < 2; ++i) {
        const DiscBody& mine = *discs[i];
        const bool far =
            plain && discsOutOfReach(mine.position.x - shape.position.x, mine.position.y - shape.position.y,
                                     shape.halfLength + shape.radius + mine.radius);
        if (!far && capsule.collideWithDisc(*discs[i], list)) touched = true;
        eyes[i]->sightCapsule(shape);
    }
    return touched;
}

// The eyes never see a wall.
// Most steps both discs are far from a wall: that is told before anything
// else is set up.
bool Agent::collideWithBorder(Body& border, ContactList* list) {
    const BorderBody& wall = static_cast<const BorderBody&>(border);
    if (wallOutOfReach(wall, *discs[0]) && wallOutOfReach(wall, *discs[1])) return false;
    return meetWall(border, list);
}

bool Agent::meetWall(Body& border, ContactList* list) {
    const BorderBody& wall = static_cast<const BorderBody&>(border);
    bool touched = false;
    for (auto& disc : discs) {
        if (!wallOutOfReach(wall, *disc) && disc->DiscBody::collideWithBorder(border, list))
            touched = true;
    }
    return touched;
}

// The discs are exactly discs: their operations are called directly.
void Agent::integrate(double dt) {
    for (auto& disc : discs) {
        BodyMotion::movePose(*disc, dt);
        disc->DiscBody::updateGeometry();
    }
    updatePose();
    discs[0]->angle = angle;
    discs[1]->angle = angle;
    // The eyes look forward, along the direction the pose update has just
    // worked out.
    const Vector2 forward(-sine, cosine);
    eyes[0]->knowViewDirection(angle + eyeAngleOffset, forward);
    eyes[1]->knowViewDirection(angle + eyeAngleOffset, forward);
}

void Agent::updatePose() {
    const Vector2& left = discs[0]->position;
    const Vector2& right = discs[1]->position;
    const double dx = right.x - left.x;
    const double dy = right.y - left.y;
    axis = std::sqrt(dy * dy + dx * dx);
    angle = std::atan2(dy, dx);
    if (angle < 0.0) angle += fullTurn;
    sineAndCosine(angle, sine, cosine);
    position = Vector2((left.x + right.x) * 0.5, (left.y + right.y) * 0.5);
}

void Agent::computeFreeVelocity() {
    // A stretched axis (t > 0) pulls the discs together.
    const double t = (axis - springRestLength) * springStiffness;
    const Vector2 spring(t * cosine, t * sine);

    motorForces[0] = Vector2(-(driveForces[0] * sine), driveForces[0] * cosine);
    Vector2& leftForce = discs[0]->force;
    leftForce.x += motorForces[0].x + spring.x;
    leftForce.y += motorForces[0].y + spring.y;
    BodyMotion::takeFreeVelocity(*discs[0]);

    motorForces[1] = Vector2(-(sine * driveForces[1]), driveForces[1] * cosine);
    Vector2& rightForce = discs[1]->force;
    rightForce.x += motorForces[1].x - spring.x;
    rightForce.y += motorForces[1].y - spring.y;
    BodyMotion::takeFreeVelocity(*discs[1]);
}

// A disc without points this step has nothing to add and no cell to fill.
void Agent::applyContactForces(const ContactList& list) {
    for (auto& disc : discs) {
        if (list.hasPointsOf(*disc)) disc->Body::applyContactForces(list);
    }
}

void Agent::control() {
    if (controller->readsInputs()) {
        fillInputs(motionNow());
    } else {
        waitingMotion = motionNow();
        sensingWaits = true;
    }
    // An agent driven from outside gets its actions through act().
    if (!controller->decides()) return;
    controller->compute();
    act(controllerOutputs());
}

inline double Agent::forwardPush(const DiscBody& disc, const Vector2& velocity, double cosTheta,
                                double sinTheta) {
    return (cosTheta * velocity.x - sinTheta * velocity.y) * disc.mass() / maxDriveForce;
}

// Two non-negative inputs: the forward part, then the backward part.
inline void Agent::splitPush(double push, float* pair) {
    if (push > 0.0) {
        pair[0] = static_cast<float>(std::min(push, 1.0));
        pair[1] = 0.0f;
    } else {
        pair[0] = 0.0f;
        pair[1] = static_cast<float>(std::min(-push, 1.0));
    }
}

Agent::SensedMotion Agent::motionNow() const {
    return SensedMotion{angle, axis, {discs[0]->velocity, discs[1]->velocity},
                        controller->lesion().heldMask()};
}

void Agent::fillInputs(const SensedMotion& motion) const {
    float* values = sensedValues;
    for (int i = 0; i < eyeCells; ++i) {
        values[rightEyeInputs + i] = static_cast<float>(eyes[1]->sensors()[static_cast<std::size_t>(i)]);
        values[leftEyeInputs + i] = static_cast<float>(eyes[0]->sensors()[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < touchCells; ++i) {
        values[rightTouchInputs + i] =
            static_cast<float>(discs[1]->sensors()[static_cast<std::size_t>(i)]);
        values[leftTouchInputs + i] =
            static_cast<float>(discs[0]->sensors()[static_cast<std::size_t>(i)]);
    }
    values[axisInput] = static_cast<float>(motion.axis / maxRestLength);
    const double theta = -(motion.angle + quarterTurn);
    double sinTheta = 0.0;
    double cosTheta = 0.0;
    sineAndCosine(theta, sinTheta, cosTheta);
    splitPush(forwardPush(*discs[1], motion.velocities[1], cosTheta, sinTheta), values + rightPushInputs);
    splitPush(forwardPush(*discs[0], motion.velocities[0], cosTheta, sinTheta), values + leftPushInputs);

    // A controller with fewer inputs sees only the ones it has. Without a
    // lesion to hold some at 0, the values go to its inputs as they are.
    if (motion.held == 0) {
        const std::size_t count = std::min(std::size_t{inputCount}, controller->inputs.size());
        std::copy_n(values, count, controller->inputs.begin());
    } else {
        controller->receive(values, inputCount, motion.held);
    }
}

// A controller with fewer outputs leaves the missing commands at 0.
const float* Agent::controllerOutputs() {
    // The result points either into the controller's own vector or into padded, so it holds only
    // until one of them changes; control() passes it straight to act(), which copies it.
    const std::vector<float>& outputs = controller->outputs;
    if (outputs.size() >= static_cast<std::size_t>(outputCount)) return outputs.data();
    std::fill(std::begin(padded), std::end(padded), 0.0f);
    std::copy(outputs.begin(), outputs.end(), padded);
    return padded;
}

// Reads exactly outputCount values and does not check their range. Forward and backward are
// subtracted, so 0.8 and 0.3 give a command of 0.5 and equal values cancel. The last value scales
// the spring's rest length: 0.5 asks for half of maxRestLength.
void Agent::act(const float* outputs) {
    std::copy(outputs, outputs + outputCount, actedOutputs);
    const double rightForward = outputs[0];
    const double rightBackward = outputs[1];
    const double leftForward = outputs[2];
    const double leftBackward = outputs[3];
    driveCommands[1] = rightForward - rightBackward;
    driveCommands[0] = leftForward - leftBackward;
    springCommand = outputs[4];
    driveForces[0] = maxDriveForce * driveCommands[0];
    driveForces[1] = maxDriveForce * driveCommands[1];
    springRestLength = maxRestLength * springCommand;
}

// Keeps the present axis length and leaves velocities alone. updatePose brings the angle into its
// usual range before the discs take it over, and their geometry is refreshed last because it has
// to follow the new position and angle.
void Agent::placeAt(double x, double y, double angle_) {
    const double c = std::cos(angle_);
    const double s = std::sin(angle_);
    discs[0]->position = Vector2(x - c * axis * 0.5, y - axis * s * 0.5);
    discs[1]->position = Vector2(x + c * axis * 0.5, y + axis * s * 0.5);
    updatePose();
    for (auto& disc : discs) {
        disc->angle = angle;
        disc->updateGeometry();
    }
}

void Agent::showRecorded(const Vector2& left, double leftAngle, const Vector2& right, double rightAngle,
                         const Vector2& leftPush, const Vector2& rightPush, const double* cells) {
    catchUpSensing();
    discs[0]->position = left;
    discs[1]->position = right;
    updatePose();
    discs[0]->angle = leftAngle;
    discs[1]->angle = rightAngle;
    for (auto& disc : discs) disc->updateGeometry();
    motorForces[0] = leftPush;
    motorForces[1] = rightPush;
    eyes[1]->showCells(cells);
    eyes[0]->showCells(cells + eyeCells);
}

void Agent::collideInternal(ContactList& list) {
    discs[0]->DiscBody::collideWithDisc(*discs[1], &list);
}

void Agent::clearContacts() {
    for (int i = 0; i < 2; ++i) {
        discs[i]->clearAsBody();
        eyes[i]->clearSight();
    }
}

bool Agent::pick(const Vector2& worldPoint, Vector2& grabOffset,
                 const Body*& picked) const {
    // Where the discs overlap, the left one is picked.
    if (discs[0]->pick(worldPoint, grabOffset, picked)) return true;
    return discs[1]->pick(worldPoint, grabOffset, picked);
}

void Agent::saveState(StateBuffer& out) const {
    Body::saveState(out);
    out.put(axis);
    for (int i = 0; i < 2; ++i) {
        out.put(driveCommands[i]);
        out.put(driveForces[i]);
        out.put(motorForces[i]);
        discs[i]->saveState(out);
        eyes[i]->saveState(out);
    }
    out.put(springCommand);
    out.put(springRestLength);
    out.put(sine);
    out.put(cosine);
    for (float output : actedOutputs) out.put(static_cast<double>(output));
    catchUpSensing();
    for (float value : sensedValues) out.put(static_cast<double>(value));
    controller->saveState(out);
}

void Agent::restoreState(const StateBuffer& in) {
    Body::restoreState(in);
    axis = in.take();
    for (int i = 0; i < 2; ++i) {
        driveCommands[i] = in.take();
        driveForces[i] = in.take();
        motorForces[i] = in.takeVector();
        discs[i]->restoreState(in);
        eyes[i]->restoreState(in);
    }
    springCommand = in.take();
    springRestLength = in.take();
    sine = in.take();
    cosine = in.take();
    for (float& output : actedOutputs) output = static_cast<float>(in.take());
    sensingWaits = false;
    for (float& value : sensedValues) value = static_cast<float>(in.take());
    controller->restoreState(in);
}

int Agent::mirroredInput(int index) {
    if (index >= rightEyeInputs && index < leftEyeInputs) return leftEyeInputs + (eyeCells - 1 - index);
    if (index >= leftEyeInputs && index < rightTouchInputs)
        return rightEyeInputs + (eyeCells - 1 - (index - leftEyeInputs));
    if (index >= rightTouchInputs && index < leftTouchInputs)
        return leftTouchInputs + (touchCells - 1 - (index - rightTouchInputs));
    if (index >= leftTouchInputs && index < axisInput)
        return rightTouchInputs + (touchCells - 1 - (index - leftTouchInputs));
    if (index >= rightPushInputs && index < leftPushInputs) return index + 2;
    if (index >= leftPushInputs && index < inputCount) return index - 2;
    return index;
}

int Agent::mirroredOutput(int index) {
    if (index == 0 || index == 1) return index + 2;
    if (index == 2 || index == 3) return index - 2;
    return index;
}

// An index other than 0 or 1 gives null, so a caller can loop until there are no more parts.
Body* Agent::part(int i) { return i >= 0 && i < 2 ? discs[i].get() : nullptr; }

}  // namespace orbilon
