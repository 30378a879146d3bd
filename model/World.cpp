#include <orbilon/model/World.h>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include <orbilon/draw/Painter.h>
#include <orbilon/model/Body.h>
#include <orbilon/model/BodyPhases.h>
#include <orbilon/model/BroadPhase.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/ContactSolver.h>
#include <orbilon/model/PairDispatch.h>

namespace orbilon {

namespace {
constexpr double defaultStepLength = worldTimeStep;
// The contact storage made on the first step: two rows per body, within
// these bounds (the solver's matrices grow with the square of the rows). A
// step with more contacts still grows it, by doubling.
constexpr int minimumContactRows = 64;
constexpr int firstStepRowLimit = 256;
constexpr std::size_t rowsPerBody = 2;

}  // namespace

struct World::Pipeline {
    ContactList contactList;
    ContactSolver solver;
    // Pairs of bodies whose boxes overlap, and the order of the bodies'
    // internal contacts.
    BroadPhase broadPhase;
    BodyPhases phases;
};

World::World() : stepLength(defaultStepLength), pipeline(std::make_unique<Pipeline>()) {}

// Contact pairs and points are plain values that bodyList do not own, so no
// order of destruction matters.
World::~World() = default;

double World::timeStep() { return stepLength; }

Body* World::addBody(std::unique_ptr<Body> body) {
    Body* b = body.get();
    b->indexInWorld = bodyList.size();
    const bool exact = b->declaredType != nullptr && typeid(*b) == *b->declaredType;
    b->exactKind = exact ? b->declaredKind : Body::Kind::other;
    bodyList.push_back(std::move(body));
    sweepNumbers.resize(bodyList.size());
    b->attachToWorld(*this);
    pipeline->broadPhase.add(*b);
    pipeline->phases.add(*b);
    return b;
}

void World::step() {
    ContactList& contacts = pipeline->contactList;
    ContactSolver& solver = pipeline->solver;

    // Clock.
    elapsed += stepLength;
    countStep();

    // Storage for the contacts of a crowded step, made once.
    if (solver.allocatedRows() < minimumContactRows) {
        const int rows = static_cast<int>(std::clamp(rowsPerBody * bodyList.size(),
                                                     std::size_t{minimumContactRows},
                                                     std::size_t{firstStepRowLimit}));
        solver.reserve(rows);
        contacts.reserve(static_cast<std::size_t>(rows));
    }

    // Forget the previous step's contacts.
    pipeline->phases.clearContacts();
    contacts.clear();

    // Broad and narrow phase.
    findContacts();
    const bool hasContacts = !contacts.empty();

    // Rows of the contact problem.
    if (hasContacts) {
        numberContacts();
        const int rows = static_cast<int>(contacts.size());
        // Grown by doubling, the solver's storage stops growing early on.
        if (rows > solver.allocatedRows()) solver.reserve(std::max(rows, 2 * solver.allocatedRows()));
        solver.prepare(rows);
    }

    // Grab spring.
    if (held != nullptr) applyMouseSpring();

    // Velocities from this step's forces alone.
    pipeline->phases.computeFreeVelocities();

    // Contact forces.
    if (hasContacts) solveContacts();

    // Controllers.
    controlBodies();

    // Motion.
    pipeline->phases.integrate(stepLength);
}

void World::numberContacts() {
    ContactList& contacts = pipeline->contactList;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        ContactPair& pair = contacts[i];
        const int row = static_cast<int>(i);
        pair.row = row;
        pair.first.row = row;
        if (pair.twoSided) pair.second.row = row;
    }
}

void World::solveContacts() {
    ContactList& contacts = pipeline->contactList;
    ContactSolver& solver = pipeline->solver;
    for (const ContactPair& pair : contacts) {
        pair.first.owner->addSolverTerms(solver, contacts, pair.first);
        if (pair.twoSided) pair.second.owner->addSolverTerms(solver, contacts, pair.second);
    }
    solver.solve();
    solver.writeBack(contacts);
    pipeline->phases.applyContactForces(contacts);
}

void World::draw(Painter& painter) {
    SimulationWorld::draw(painter);
    painter.setBrushColour(transparentColour);
    for (auto& body : bodyList) body->draw(painter);
}

void World::controlBodies() { pipeline->phases.control(); }

// The pairs of bodies whose boxes overlap go to the pair tests in pair order,
// after every body's own internal contacts.
void World::findContacts() {
    ContactList& contacts = pipeline->contactList;
    BroadPhase& broadPhase = pipeline->broadPhase;
    broadPhase.find(contacts);
    broadPhase.forEachPair(
        [&contacts](Body& first, Body& second) __attribute__((always_inline)) {
            PairDispatch::meet(first, second, contacts);
        },
        [&contacts](Body& first, Body* const* others, std::size_t count) {
            first.collideWithEach(others, count, contacts);
        });
}

const ContactList& World::contacts() const { return pipeline->contactList; }

// ---- the grab ----

void World::setMousePosition(float x, float y) {
    SimulationWorld::setMousePosition(x, y);
    moveGrabTarget(x, y);
}

void World::leftButtonDown(float x, float y) {
    setMousePosition(x, y);
    grabAt(x, y);
}

void World::leftButtonUp(float x, float y) {
    setMousePosition(x, y);
    releaseGrab();
}

// The first body added that answers takes the grab; a miss changes nothing.
bool World::grabAt(float x, float y) {
    const Vector2 p(x, y);
    Vector2 offset(0.0, 0.0);
    const Body* picked = nullptr;
    for (auto& body : bodyList) {
        if (body->pick(p, offset, picked)) {
            // A body of this world's, or a part of one: the world may move it.
            held = const_cast<Body*>(picked);
            heldOffset = offset;
            moveGrabTarget(x, y);
            return true;
        }
    }
    return false;
}

void World::moveGrabTarget(float x, float y) {
    targetX = x;
    targetY = y;
}

void World::releaseGrab() { held = nullptr; }

// Pulls the grabbed point towards the target; no damping, no limit.
void World::applyMouseSpring() {
    Body& b = *held;
    const Vector2& g = heldOffset;
    const Vector2 r = rotated(g, b.angle);
    const Vector2 anchor = b.position + r;
    const Vector2 f(springConstant * (targetX - anchor.x), springConstant * (targetY - anchor.y));
    const double tau = r.x * f.y - r.y * f.x;
    b.torque += tau;
    b.force += f;
}

std::vector<World::ContactView> World::contactViews() const {
    std::vector<ContactView> views;
    views.reserve(pipeline->contactList.size());
    for (const ContactPair& pair : pipeline->contactList) {
        const ContactPoint& first = pair.first;
        // The arm runs from the body that takes the force.
        views.push_back({first.owner->position + first.arm,
                         static_cast<double>(first.sign) * first.normal, pair.force});
    }
    return views;
}

std::optional<Vector2> World::grabbedPoint() const {
    if (held == nullptr) return std::nullopt;
    return held->position + rotated(heldOffset, held->angle);
}

// ---- saved state ----

void World::saveLayout(StateBuffer& out) const {
    out.put(static_cast<double>(bodyList.size()));
    for (const auto& body : bodyList) {
        layoutCheck.clear();
        body->saveState(layoutCheck);
        out.put(static_cast<double>(layoutCheck.size()));
    }
}

bool World::grabbedPart(int& body, int& part) const {
    for (std::size_t i = 0; i < bodyList.size(); ++i) {
        body = static_cast<int>(i);
        part = -1;
        if (bodyList[i].get() == held) return true;
        for (part = 0; Body* p = bodyList[i]->part(part); ++part) {
            if (p == held) return true;
        }
    }
    body = -1;
    part = -1;
    return false;
}

void World::saveState(StateBuffer& out) const {
    out.clear();
    saveLayout(out);
    out.put(elapsed);
    out.put(static_cast<double>(stepCount()));
    out.put(static_cast<double>(targetX));
    out.put(static_cast<double>(targetY));
    int grabBody = -1;
    int grabPart = -1;
    if (held != nullptr) grabbedPart(grabBody, grabPart);
    out.put(static_cast<double>(grabBody));
    out.put(static_cast<double>(grabPart));
    out.put(heldOffset);
    for (std::size_t k = 0; k < bodyList.size(); ++k)
        out.put(static_cast<double>(pipeline->broadPhase.sweepNumber(k)));
    for (const auto& body : bodyList) body->saveState(out);
}

bool World::restoreState(const StateBuffer& in) {
    // The layout, and so every index below, must be this world's own.
    const std::size_t layoutSize = bodyList.size() + 1;
    if (in.size() < layoutSize) return false;
    in.rewind();
    if (in.take() != static_cast<double>(bodyList.size())) return false;
    std::size_t expected = layoutSize + 8 + bodyList.size();
    for (const auto& body : bodyList) {
        layoutCheck.clear();
        body->saveState(layoutCheck);
        const double count = in.take();
        if (count != static_cast<double>(layoutCheck.size())) return false;
        expected += layoutCheck.size();
    }
    if (in.size() != expected) return false;
    // Indices of bodyList: the grab, then the sweep list.
    const std::size_t grabSlot = layoutSize + 4;
    const double grabIndex = in.numbers()[grabSlot];
    if (grabIndex >= static_cast<double>(bodyList.size())) return false;
    if (grabIndex >= 0.0) {
        Body* b = bodyList[static_cast<std::size_t>(grabIndex)].get();
        const double p = in.numbers()[grabSlot + 1];
        if (p >= 0.0 && b->part(static_cast<int>(p)) == nullptr) return false;
    }
    // The sweep list: each body once.
    std::fill(sweepNumbers.begin(), sweepNumbers.end(), 0u);
    for (std::size_t k = 0; k < bodyList.size(); ++k) {
        const double index = in.numbers()[grabSlot + 4 + k];
        if (!(index >= 0.0 && index < static_cast<double>(bodyList.size()))) return false;
        std::uint32_t& seen = sweepNumbers[static_cast<std::size_t>(index)];
        if (seen != 0) return false;
        seen = 1;
    }

    // The last step's contacts refer to the bodyList as they were; forget them.
    for (auto& body : bodyList) body->clearContacts();
    pipeline->contactList.clear();

    elapsed = in.take();
    setStepCount(static_cast<std::uint32_t>(in.take()));
    targetX = static_cast<float>(in.take());
    targetY = static_cast<float>(in.take());
    SimulationWorld::setMousePosition(targetX, targetY);
    const int grabBody = static_cast<int>(in.take());
    const int grabPart = static_cast<int>(in.take());
    heldOffset = in.takeVector();
    held = nullptr;
    if (grabBody >= 0) {
        Body* b = bodyList[static_cast<std::size_t>(grabBody)].get();
        held = grabPart < 0 ? b : b->part(grabPart);
    }
    for (std::size_t k = 0; k < bodyList.size(); ++k)
        sweepNumbers[k] = static_cast<std::uint32_t>(in.take());
    pipeline->broadPhase.setSweepOrder(sweepNumbers.data());
    for (auto& body : bodyList) body->restoreState(in);
    return true;
}

}  // namespace orbilon
