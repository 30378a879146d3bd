/*
 * Wraps a World for Python: builds the walled box, adds bodies, steps the world and turns Python
 * arguments into controllers and seeds. The world owns the bodies, while `agents` holds plain
 * pointers to those that are agents, which agent() and callsPython() go by. The add methods check
 * their arguments before they touch the world. step() has two loops and saves the state before
 * each step only when some agent's controller is a Python function.
 */
#include "WorldHandle.h"

#include <cmath>
#include <sstream>

#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include "Checks.h"
#include "Interrupts.h"
#include "LesionArguments.h"
#include "PythonController.h"
#include "StateArrays.h"
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace py = pybind11;

namespace {
// Bodies made from Python look like the scene's free bodies.
constexpr double freeSensorScale = 0.5;
constexpr double agentAxisLength = 0.6;
constexpr double agentDiscRadius = 0.1;

// A stream prints 0.5 where std::to_string would give 0.500000, which keeps the messages short.
std::string number(double x) {
    std::ostringstream text;
    text << x;
    return text.str();
}
}  // namespace

WorldHandle::WorldHandle(double width, double height)
    : simulation(std::make_unique<World>()), boxWidth(width), boxHeight(height) {
    if (!(std::isfinite(width) && width > 0.0) || !(std::isfinite(height) && height > 0.0))
        throw py::value_error("width and height must be finite numbers greater than 0, got " +
                              number(width) + " and " + number(height));
    // Each wall gets the middle of its side and a unit direction into the box: in a box 4 wide and
    // 2 high the right one has (4, 1) and (-1, 0).
    simulation->addBody(std::make_unique<BorderBody>(0.0, height * 0.5, 1.0, 0.0, "left border"));
    simulation->addBody(
        std::make_unique<BorderBody>(width, height * 0.5, -1.0, 0.0, "right border"));
    simulation->addBody(std::make_unique<BorderBody>(width * 0.5, 0.0, 0.0, 1.0, "bottom border"));
    simulation->addBody(
        std::make_unique<BorderBody>(width * 0.5, height, 0.0, -1.0, "upper border"));
}

WorldHandle::WorldHandle(std::unique_ptr<World> world, double width, double height)
    : simulation(std::move(world)), boxWidth(width), boxHeight(height) {
    // The world arrives with its bodies already in it, so the list of agents must be gathered from
    // them.
    findAgents();
}

WorldHandle::~WorldHandle() = default;

void WorldHandle::findAgents() {
    agents.clear();
    for (auto& body : simulation->bodies()) {
        if (auto* agent = dynamic_cast<Agent*>(body.get())) agents.push_back(agent);
    }
}

Agent& WorldHandle::agent(std::size_t index) {
    if (index >= agents.size())
        throw py::index_error("agent index " + std::to_string(index) + " out of range: the world has " +
                              std::to_string(agents.size()) + " agent(s)");
    return *agents[index];
}

void WorldHandle::requireInside(double xMin, double yMin, double xMax, double yMax,
                                const char* what) const {
    // The comparisons are strict, so a body may touch a wall: a disc of radius 0.5 at x = 0.5 has
    // xMin 0 and passes.
    if (xMin < 0.0 || yMin < 0.0 || xMax > boxWidth || yMax > boxHeight) {
        throw py::value_error(std::string(what) + " must lie inside the box 0 <= x <= " +
                              number(boxWidth) + ", 0 <= y <= " + number(boxHeight) +
                              "; it spans x " + number(xMin) + " to " + number(xMax) + ", y " +
                              number(yMin) + " to " + number(yMax));
    }
}

void WorldHandle::adopt(std::unique_ptr<Body> body) { simulation->addBody(std::move(body)); }

std::size_t WorldHandle::addDisc(double radius, double x, double y) {
    // Negated so that a NaN radius fails too; `radius <= 0.0` would let it through.
    if (!(radius > 0.0)) throw py::value_error("radius must be greater than 0, got " + number(radius));
    requireInside(x - radius, y - radius, x + radius, y + radius, "the disc");
    // Counted before the disc goes in: with rows 0 to 2 in use, the result 3 is the row of a body
    // added at the end.
    const std::size_t row = stateRows(*simulation).size();
    adopt(std::make_unique<DiscBody>(radius, x, y, "", 0, 0.0, freeSensorScale, blackColour,
                                     transparentColour));
    return row;
}

std::size_t WorldHandle::addCapsule(double halfLength, double radius, double x, double y,
                                    double angle) {
    if (!(radius > 0.0)) throw py::value_error("radius must be greater than 0, got " + number(radius));
    if (!(halfLength >= 0.0))
        throw py::value_error("half_length must be 0 or more, got " + number(halfLength));
    // Half the width and height of the upright rectangle around the tilted capsule. For halfLength
    // 1 and radius 0.2, angle 0 gives 1.2 by 0.2 and a quarter turn swaps the two.
    const double ex = std::fabs(std::cos(angle)) * halfLength + radius;
    const double ey = std::fabs(std::sin(angle)) * halfLength + radius;
    requireInside(x - ex, y - ey, x + ex, y + ey, "the capsule");
    const std::size_t row = stateRows(*simulation).size();
    adopt(std::make_unique<CapsuleBody>(halfLength, radius, x, y, angle, "", 0, 0,
                                        freeSensorScale, blackColour, transparentColour));
    return row;
}

std::size_t WorldHandle::addAgent(double x, double y, double angle,
                                  std::unique_ptr<Controller> controller) {
    // The offset from the agent's centre to one end of its axis. At angle 0 it is (0.3, 0), so
    // with the disc radius an agent at x = 1 spans 0.6 to 1.4.
    const double dx = std::cos(angle) * agentAxisLength * 0.5;
    const double dy = std::sin(angle) * agentAxisLength * 0.5;
    const double r = agentDiscRadius;
    // Past a quarter turn dx is negative, and dy is for a negative angle, so the smaller and
    // larger ends have to be picked out.
    requireInside(std::fmin(x - dx, x + dx) - r, std::fmin(y - dy, y + dy) - r,
                  std::fmax(x - dx, x + dx) + r, std::fmax(y - dy, y + dy) + r, "the agent");
    auto body = std::make_unique<Agent>(x, y, angle, agentAxisLength, agentDiscRadius,
                                        std::move(controller));
    // The pointer is taken before the move empties `body`; the agent itself stays at the same
    // address.
    agents.push_back(body.get());
    adopt(std::move(body));
    // An index for agent(), not a state row as addDisc() and addCapsule() return.
    return agents.size() - 1;
}

void WorldHandle::step(std::uint64_t count) {
    Interrupts interrupts;
    // Asked once for the whole call. Without a Python function in the control phase, the cost of
    // saving the state at every step is spared.
    if (!callsPython()) {
        for (std::uint64_t i = 0; i < count; ++i) {
            simulation->step();
            if (listener != nullptr) listener->stepped();
            // Polled once the step is made and the listener told, so an interrupt raised here
            // leaves the world and a recording at the same whole step.
            interrupts.poll();
        }
        return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        simulation->saveState(beforeStep);
        try {
            simulation->step();
        } catch (...) {
            // Only the failed step is undone: if the fourth of ten raises, the world stands as
            // after the third, and the listener has been told of three. The buffer came from this
            // same world, so the result of the restore is not looked at.
            simulation->restoreState(beforeStep);
            throw;
        }
        if (listener != nullptr) listener->stepped();
        interrupts.poll();
    }
}

bool WorldHandle::callsPython() const {
    for (const Agent* a : agents) {
        if (dynamic_cast<const PythonController*>(&a->decisionMaker()) != nullptr) return true;
    }
    return false;
}

// Raises at once instead of waiting while the world is lent out.
void WorldHandle::requireAtHand() const {
    if (lentOut)
        throw py::value_error("this world is being stepped by a SceneBatch on another thread; "
                              "wait for its call to return");
}

void WorldHandle::restore(const StateBuffer& in) {
    if (!simulation->restoreState(in))
        throw py::value_error(
            "the snapshot does not fit this world: it was taken from a world with other bodies "
            "or controllers");
}

std::unique_ptr<Controller> controllerFrom(py::handle controller, std::uint32_t seed) {
    return controllerFrom(controller, seed, py::none(), py::none());
}

// The order of the tests matters: a ParametricController is recognised before the test for a
// callable, so it is copied and not wrapped as a Python function. A plain callable is held by
// reference, so the agent calls the caller's own object. The seed is used only for None, which
// gives a random walk.
std::unique_ptr<Controller> controllerFrom(py::handle controller, std::uint32_t seed, py::handle lesion,
                                           py::handle clamp) {
    std::unique_ptr<Controller> made;
    if (controller.is_none())
        made = std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seed);
    else if (py::isinstance<ParametricController>(controller))
        made = controller.cast<const ParametricController&>().copy();
    else if (PyCallable_Check(controller.ptr()))
        made = std::make_unique<PythonController>(py::reinterpret_borrow<py::object>(controller),
                                                  Agent::inputCount, Agent::outputCount);
    else
        throw py::value_error(
            "controller must be None, a LinearController, a CtrnnController or a callable "
            "f(inputs) -> 5 outputs, got " +
            std::string(py::str(py::type::of(controller).attr("__name__"))));
    // Applied to the new controller, so a parametric controller passed in is not the one that gets
    // the lesion.
    lesions::applyTo(*made, lesion, clamp);
    return made;
}

void WorldHandle::setLesion(std::size_t index, const Lesion& lesion) {
    try {
        // An index out of range raises IndexError from agent(), which the handler below does not
        // catch.
        agent(index).decisionMaker().setLesion(lesion);
    } catch (const std::invalid_argument& e) {
        throw py::value_error(e.what());
    }
}

std::uint32_t seedFrom(py::handle seed) {
    // 0 stands for no seed, which is why the range below starts at 1 and an explicit 0 is refused.
    if (seed.is_none()) return 0;
    const std::string expected = "seed must be None or an int in [1, 4294967295], got ";
    if (!checks::isWhole(seed))
        throw py::value_error(expected + std::string(py::str(py::type::of(seed).attr("__name__"))));
    // PyNumber_Index returns a new reference, so it is stolen here; borrowing would leak it.
    const auto value = py::reinterpret_steal<py::int_>(PyNumber_Index(seed.ptr()));
    // Compared as Python ints, before the cast, so a value too large for 32 bits, such as 2**40,
    // is refused with its full digits in the message.
    if (value < py::int_(1) || value > py::int_(4294967295ull))
        throw py::value_error(expected + std::string(py::repr(value)));
    return value.cast<std::uint32_t>();
}

}  // namespace orbilon
