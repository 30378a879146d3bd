#include <orbilon/model/World.h>

#include <algorithm>
#include <cmath>

#include <orbilon/draw/Painter.h>
#include <orbilon/model/Body.h>

namespace orbilon {

namespace {
constexpr double defaultStepLength = 0.02;
// The contact storage made on the first step: two rows per body, within
// these bounds (the solver's matrices grow with the square of the rows). A
// step with more contacts still grows it, by doubling.
constexpr int minimumContactRows = 64;
constexpr int firstStepRowLimit = 256;
constexpr std::size_t rowsPerBody = 2;

}  // namespace

World::World() : stepLength(defaultStepLength) {}

// Contact pairs and points are plain values that bodies do not own, so no
// order of destruction matters.
World::~World() = default;

double World::timeStep() { return stepLength; }

Body* World::addBody(std::unique_ptr<Body> body) {
    Body* b = body.get();
    b->worldIndex = bodies.size();
    bodies.push_back(std::move(body));
    b->attachToWorld(*this);
    broadPhase.add(*b);
    return b;
}

void World::step() {
    // Clock.
    time += stepLength;
    ++stepCount;

    // Storage for the contacts of a crowded step, made once.
    if (solver.allocatedRows() < minimumContactRows) {
        const int rows = static_cast<int>(std::clamp(rowsPerBody * bodies.size(),
                                                     std::size_t{minimumContactRows},
                                                     std::size_t{firstStepRowLimit}));
        solver.reserve(rows);
        contactList.reserve(static_cast<std::size_t>(rows));
    }

    // Forget the previous step's contacts.
    for (auto& body : bodies) body->clearContacts();
    contactList.clear();

    // Broad and narrow phase.
    findContacts();
    const bool hasContacts = !contactList.empty();

    // Rows of the contact problem.
    if (hasContacts) {
        numberContacts();
        const int rows = static_cast<int>(contactList.size());
        // Grown by doubling, the solver's storage stops growing early on.
        if (rows > solver.allocatedRows()) solver.reserve(std::max(rows, 2 * solver.allocatedRows()));
        solver.prepare(rows);
    }

    // Mouse spring.
    if (grabbedBody != nullptr) applyMouseSpring();

    // Velocities from this step's forces alone.
    for (auto& body : bodies) body->computeFreeVelocity();

    // Contact forces.
    if (hasContacts) solveContacts();

    // Controllers.
    controlBodies();

    // Motion.
    for (auto& body : bodies) body->integrate(stepLength);
}

void World::numberContacts() {
    for (std::size_t i = 0; i < contactList.size(); ++i) {
        ContactPair& pair = contactList[i];
        const int row = static_cast<int>(i);
        pair.row = row;
        pair.first.row = row;
        if (pair.twoSided) pair.second.row = row;
    }
}

void World::solveContacts() {
    for (const ContactPair& pair : contactList) {
        pair.first.owner->addSolverTerms(solver, contactList, pair.first);
        if (pair.twoSided) pair.second.owner->addSolverTerms(solver, contactList, pair.second);
    }
    solver.solve();
    solver.writeBack(contactList);
    for (auto& body : bodies) body->applyContactForces(contactList);
}

void World::draw(Painter& painter) {
    SimulationWorld::draw(painter);
    painter.setBrushColour(transparentColour);
    for (auto& body : bodies) body->draw(painter);
}

void World::controlBodies() {
    for (auto& body : bodies) body->control();
}

// The pairs of bodies whose boxes overlap go to the pair tests in pair order,
// after every body's own internal contacts.
void World::findContacts() {
    for (const BodyPair& pair : broadPhase.findPairs(contactList))
        pair.first->collide(*pair.second, &contactList);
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
void World::grabAt(float x, float y) {
    const Vector2 p(x, y);
    Vector2 offset(0.0, 0.0);
    const Body* picked = nullptr;
    for (auto& body : bodies) {
        if (body->pick(p, offset, picked)) {
            // A body of this world's, or a part of one: the world may move it.
            grabbedBody = const_cast<Body*>(picked);
            grabOffset = offset;
            return;
        }
    }
}

void World::releaseGrab() { grabbedBody = nullptr; }

// Pulls the grabbed point towards the pointer; no damping, no limit.
void World::applyMouseSpring() {
    Body& b = *grabbedBody;
    const Vector2& g = grabOffset;
    const Vector2 r = rotated(g, b.angle);
    const Vector2 anchor = b.position + r;
    const Vector2 f(springConstant * (mouseX - anchor.x), springConstant * (mouseY - anchor.y));
    const double tau = r.x * f.y - r.y * f.x;
    b.torque += tau;
    b.force += f;
}

std::vector<World::ContactView> World::contactViews() const {
    std::vector<ContactView> views;
    views.reserve(contactList.size());
    for (const ContactPair& pair : contactList) {
        const ContactPoint& first = pair.first;
        // The arm runs from the body that takes the force.
        views.push_back({first.owner->position + first.arm,
                         static_cast<double>(first.sign) * first.normal, pair.force});
    }
    return views;
}

std::optional<Vector2> World::grabbedPoint() const {
    if (grabbedBody == nullptr) return std::nullopt;
    return grabbedBody->position + rotated(grabOffset, grabbedBody->angle);
}

// ---- saved state ----

void World::saveLayout(StateBuffer& out) const {
    out.put(static_cast<double>(bodies.size()));
    for (const auto& body : bodies) {
        layoutCheck.clear();
        body->saveState(layoutCheck);
        out.put(static_cast<double>(layoutCheck.size()));
    }
}

bool World::grabbedPart(int& body, int& part) const {
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        body = static_cast<int>(i);
        part = -1;
        if (bodies[i].get() == grabbedBody) return true;
        for (part = 0; Body* p = bodies[i]->part(part); ++part) {
            if (p == grabbedBody) return true;
        }
    }
    body = -1;
    part = -1;
    return false;
}

void World::saveState(StateBuffer& out) const {
    out.clear();
    saveLayout(out);
    out.put(time);
    out.put(static_cast<double>(stepCount));
    out.put(static_cast<double>(mouseX));
    out.put(static_cast<double>(mouseY));
    int grabBody = -1;
    int grabPart = -1;
    if (grabbedBody != nullptr) grabbedPart(grabBody, grabPart);
    out.put(static_cast<double>(grabBody));
    out.put(static_cast<double>(grabPart));
    out.put(grabOffset);
    for (std::size_t k = 0; k < bodies.size(); ++k)
        out.put(static_cast<double>(broadPhase.sweepNumber(k)));
    for (const auto& body : bodies) body->saveState(out);
}

bool World::restoreState(const StateBuffer& in) {
    // The layout, and so every index below, must be this world's own.
    const std::size_t layoutSize = bodies.size() + 1;
    if (in.size() < layoutSize) return false;
    in.rewind();
    if (in.take() != static_cast<double>(bodies.size())) return false;
    std::size_t expected = layoutSize + 8 + bodies.size();
    for (const auto& body : bodies) {
        layoutCheck.clear();
        body->saveState(layoutCheck);
        const double count = in.take();
        if (count != static_cast<double>(layoutCheck.size())) return false;
        expected += layoutCheck.size();
    }
    if (in.size() != expected) return false;
    // Indices of bodies: the grab, then the sweep list.
    const std::size_t grabSlot = layoutSize + 4;
    const double grabIndex = in.numbers()[grabSlot];
    if (grabIndex >= static_cast<double>(bodies.size())) return false;
    if (grabIndex >= 0.0) {
        Body* b = bodies[static_cast<std::size_t>(grabIndex)].get();
        const double p = in.numbers()[grabSlot + 1];
        if (p >= 0.0 && b->part(static_cast<int>(p)) == nullptr) return false;
    }
    for (std::size_t k = 0; k < bodies.size(); ++k) {
        const double index = in.numbers()[grabSlot + 4 + k];
        if (!(index >= 0.0 && index < static_cast<double>(bodies.size()))) return false;
    }

    // The last step's contacts refer to the bodies as they were; forget them.
    for (auto& body : bodies) body->clearContacts();
    contactList.clear();

    time = in.take();
    stepCount = static_cast<std::uint32_t>(in.take());
    mouseX = static_cast<float>(in.take());
    mouseY = static_cast<float>(in.take());
    const int grabBody = static_cast<int>(in.take());
    const int grabPart = static_cast<int>(in.take());
    grabOffset = in.takeVector();
    grabbedBody = nullptr;
    if (grabBody >= 0) {
        Body* b = bodies[static_cast<std::size_t>(grabBody)].get();
        grabbedBody = grabPart < 0 ? b : b->part(grabPart);
    }
    for (std::size_t k = 0; k < bodies.size(); ++k)
        broadPhase.setSweepNumber(k, static_cast<std::uint32_t>(in.take()));
    for (auto& body : bodies) body->restoreState(in);
    return true;
}

}  // namespace orbilon
