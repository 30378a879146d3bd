/*
 * Defines the Python classes Snapshot, World and Scene over the C++ handles. The bound functions
 * take their arguments as raw Python handles, pass them through the checks helpers or the
 * controller and lesion readers, and then give plain C++ values to the WorldHandle, so that a
 * wrong argument raises an error before the world is changed. Observations and neuron values leave
 * as copies, and a whole state leaves as a Snapshot that restore() can put back. Functions that
 * reach into the world call requireAtHand() before anything else, and a new one must keep that
 * order.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Checks.h"
#include "LesionArguments.h"
#include "SceneHandle.h"
#include "StateArrays.h"
#include "WorldHandle.h"
#include <orbilon/scenario/SceneFile.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// The grab works in single precision: a coordinate must be finite there too.
float grabCoordinate(py::handle value, const char* what) {
    // Refuses NaN, infinities and non-numbers first, so the test below is left with size alone:
    // 1e39 is a finite double but lies above the largest float, about 3.4e38, and is turned down.
    const double x = checks::finite(value, what);
    if (!(std::fabs(x) <= static_cast<double>(std::numeric_limits<float>::max())))
        throw py::value_error(std::string(what) + " must be a finite single-precision number, got " +
                              std::to_string(x));
    // Converting a double outside float's range is undefined in C++, so the range test has to stay
    // ahead of this cast.
    return static_cast<float>(x);
}

// Turns a Python agent argument into an index that is below agentCount(), so callers can pass it
// straight to agent(). In a world without agents even the default 0 raises IndexError.
std::size_t agentIndex(const WorldHandle& h, py::handle agent) {
    return checks::index(agent, "agent", h.agentCount(),
                         "the world has " + std::to_string(h.agentCount()) + " agent(s)");
}

// Reads the scene, settles the seed, makes the controllers and builds the world last. Unique
// pointers own the parts on the way, so an exception at any step frees what was made and Python
// gets no half-built world.
std::unique_ptr<WorldHandle> loadWorld(py::handle path, py::handle controller, py::handle seed,
                                       py::handle lesion, py::handle clamp) {
    // Kept as a string because the error for a wrong number of controllers names the file too.
    const std::string fileName = checks::path(path);
    const SceneFile scene = SceneFile::load(fileName);
    // Each agent walks with its own seed, as in the programs; without a seed
    // the run's own comes from the system, so that agents still walk apart.
    std::uint32_t walkSeed = seedFrom(seed);
    while (walkSeed == 0) walkSeed = std::random_device()();
    // A list or tuple means one entry per agent. Anything else, a function for instance, is passed
    // whole to controllerFrom() for every agent.
    const bool perAgent = py::isinstance<py::list>(controller) || py::isinstance<py::tuple>(controller);
    // Without this test a short list would fail in the loop below with a less helpful error, and
    // the extra entries of a long one would be ignored. With 3 agents and a list of 2 the message
    // ends in "got 2".
    if (perAgent && py::len(controller) != scene.agents.size())
        throw py::value_error("controller must hold one entry per agent: " +
                              std::to_string(scene.agents.size()) + " in " + fileName + ", got " +
                              std::to_string(py::len(controller)));
    // Entry i belongs to scene.agents[i], so the order of this vector must follow the scene's.
    // controllerFrom() runs once per agent even for a shared argument, which gives each agent a
    // Controller object of its own with its own seed.
    std::vector<std::unique_ptr<Controller>> controllers;
    for (std::size_t i = 0; i < scene.agents.size(); ++i)
        controllers.push_back(
            controllerFrom(perAgent ? controller[py::int_(i)] : controller,
                           SceneFile::agentSeed(walkSeed, i), lesion, clamp));
    // The world is filled through a reference first and moved into the handle afterwards; after
    // that move the local pointer is null and must not be used.
    auto world = std::make_unique<World>();
    scene.build(*world, std::move(controllers));
    return std::make_unique<WorldHandle>(std::move(world), scene.width, scene.height);
}

// A saved state; pickles as its numbers.
struct Snapshot {
    // The wrapper gives the buffer a Python type of its own, which lets restore() tell a snapshot
    // from any other object.
    StateBuffer state;
};

// Returns a reference to the C++ object inside the Python one, not a copy. It is valid as long as
// the caller's handle keeps that object alive, which holds for the length of a restore() call.
const Snapshot& snapshotFrom(py::handle value) {
    // Tested before the cast so that a wrong type gives a ValueError with the type's name instead
    // of pybind11's own cast error.
    if (!py::isinstance<Snapshot>(value))
        throw py::value_error("snapshot must be a Snapshot from snapshot(), got " +
                              std::string(py::str(py::type::of(value).attr("__name__"))));
    return value.cast<const Snapshot&>();
}

// Copies the inputs into a new array, so an observation that Python keeps does not change when the
// world steps on.
py::array_t<float> observationOf(WorldHandle& h, std::size_t agent) {
    const auto& inputs = h.agent(agent).inputs();
    // The new array's memory starts uninitialised; its length is taken from inputs itself, so the
    // copy below fills every element.
    py::array_t<float> result(static_cast<py::ssize_t>(inputs.size()));
    std::copy(inputs.begin(), inputs.end(), result.mutable_data());
    return result;
}

// Returns a dict of two new arrays, or None for a controller without neurons. Being copies, they
// show the neurons at the time of the call and stay valid after the controller has changed or
// gone.
py::object neuronsOf(WorldHandle& h, std::size_t agent) {
    const Controller& c = h.agent(agent).decisionMaker();
    const auto n = static_cast<py::ssize_t>(c.neuronCount());
    // Leaves before the state and firing pointers are asked for, so a controller with no neurons
    // never has them read.
    if (n == 0) return py::none();
    py::array_t<double> state(n);
    py::array_t<double> firing(n);
    std::copy(c.neuronStates(), c.neuronStates() + n, state.mutable_data());
    std::copy(c.neuronFiring(), c.neuronFiring() + n, firing.mutable_data());
    py::dict result;
    result["state"] = state;
    result["firing"] = firing;
    return py::object(result);
}

}  // namespace

// The order of registration matters: Snapshot comes before World, whose signatures name it, and
// World before Scene, because pybind11 needs a base class registered before a class derived from
// it.
void bindWorlds(py::module_& m) {
    py::class_<Snapshot>(m, "Snapshot", "A world's state, from snapshot(); picklable.")
        .def(py::pickle([](const Snapshot& s) -> py::object { return py::make_tuple(s.state.numbers()); },
                        [](py::object state) {
                            // The list {1} is the set of accepted tuple lengths and matches the
                            // one-item tuple that the pickling function above makes. A change to
                            // what is pickled must change both.
                            return checks::unpickled(state, {1}, "Snapshot", [](py::tuple t) {
                                auto s = std::make_unique<Snapshot>();
                                // The pickled numbers are checked to form a one-dimensional array
                                // before they reach the buffer, so a damaged pickle with text or
                                // nested rows in it raises ValueError here.
                                s->state.assign(checks::doubleVector(t[0], "a pickled Snapshot's numbers"));
                                return s;
                            });
                        }))
        .def("__len__", [](const Snapshot& s) { return s.state.size(); });

    py::class_<WorldHandle>(m, "World", R"doc(
A box of width x height with walls on its four sides, and the discs, capsules
and agents added to it. See the package documentation for state()'s layout.)doc")
        .def(py::init([](py::handle width, py::handle height) {
                 // The raw pointer goes to pybind11, which puts it in the Python object's holder
                 // and deletes it with that object. If a check throws, the constructor never runs.
                 return new WorldHandle(checks::positive(width, "width"),
                                        checks::positive(height, "height"));
             }),
             py::arg("width"), py::arg("height"))
        .def_static("load", &loadWorld, py::arg("path"), py::arg("controller") = py::none(),
                    py::arg("seed") = py::none(), py::arg("lesion") = py::none(),
                    py::arg("clamp") = py::none(),
                    "Reads a scene file (docs/scene-format.md). controller: one for every "
                    "agent, or a list with one per agent; seed: the run's seed for the random "
                    "walks, as orbilon_headless's: agent 0 walks with the seed itself, agent i "
                    "with seed + i * 2654435769 modulo 2**32 (1 where that is 0); None: the "
                    "run's seed from the system; lesion, clamp: for every agent's controller. An "
                    "unreadable file raises ValueError naming the file and line.")
        .def(
            "add_disc",
            [](WorldHandle& h, py::handle radius, py::handle x, py::handle y) {
                // The guard's result is not used, so it can stop the call only by throwing.
                // Standing first, it does so before any argument is read or any body added.
                h.requireAtHand();
                return h.addDisc(checks::positive(radius, "radius"), checks::finite(x, "x"),
                                 checks::finite(y, "y"));
            },
            py::arg("radius"), py::arg("x"), py::arg("y"),
            "Adds a free disc; returns its row in state().")
        .def(
            "add_capsule",
            [](WorldHandle& h, py::handle halfLength, py::handle radius, py::handle x,
               py::handle y, py::handle angle) {
                h.requireAtHand();
                return h.addCapsule(checks::nonNegative(halfLength, "half_length"),
                                    checks::positive(radius, "radius"), checks::finite(x, "x"),
                                    checks::finite(y, "y"), checks::finite(angle, "angle"));
            },
            py::arg("half_length"), py::arg("radius"), py::arg("x"), py::arg("y"),
            py::arg("angle") = 0.0, "Adds a free capsule; returns its row in state().")
        .def(
            "add_agent",
            [](WorldHandle& h, py::handle x, py::handle y, py::handle angle, py::handle controller,
               py::handle seed, py::handle lesion, py::handle clamp) {
                h.requireAtHand();
                // Separate statements fix the order of the checks: x, y, angle, and then the
                // controller. As arguments of one call they could be evaluated in any order, and a
                // controller might be made before a bad coordinate is found.
                const double px = checks::finite(x, "x");
                // The trailing underscore keeps this name apart from the namespace alias py.
                const double py_ = checks::finite(y, "y");
                const double a = checks::finite(angle, "angle");
                return h.addAgent(px, py_, a, controllerFrom(controller, seedFrom(seed), lesion, clamp));
            },
            py::arg("x"), py::arg("y"), py::arg("angle") = 0.0, py::arg("controller") = py::none(),
            py::arg("seed") = py::none(), py::arg("lesion") = py::none(), py::arg("clamp") = py::none(),
            "Adds an agent (axis 0.6, disc radius 0.1, midpoint (x, y), axis along angle); "
            "returns its index. controller: None (random walk from seed), a LinearController "
            "or CtrnnController (the agent gets a copy in its initial state) or f(inputs) -> "
            "outputs. lesion, clamp: see set_lesion; when given they replace the controller's "
            "own lesion.")
        .def(
            "step",
            [](WorldHandle& h, py::handle n) { h.requireAtHand(); h.step(checks::count(n, "n")); }, py::arg("n") = 1,
            "Advances n steps of 0.02 s. If a Python controller raises in step k, the world "
            "is left as after step k - 1 and the exception propagates. Ctrl+C stops it after "
            "a whole step within about 0.05 s and raises KeyboardInterrupt.")
        .def(
            "state", [](WorldHandle& h) { h.requireAtHand(); return stateOf(h.world(), h.agentList()); },
            "The state as a dict of NumPy arrays.")
        .def(
            "snapshot",
            [](WorldHandle& h) {
                h.requireAtHand();
                // Each call makes a new Snapshot and hands its ownership to Python, so several
                // snapshots of one world can be kept side by side.
                auto s = std::make_unique<Snapshot>();
                h.save(s->state);
                return s;
            },
            "Everything that decides the following steps (bodies, broad phase order, "
            "controllers' generators, outputs and neurons' states, a grab, counter and time). "
            "Not the lesions, and a Python controller's own state is yours to keep.")
        .def(
            "restore", [](WorldHandle& h, py::handle s) { h.requireAtHand(); h.restore(snapshotFrom(s).state); },
            py::arg("snapshot"),
            "Puts back a snapshot of this world or of one built the same way.")
        .def(
            "observation",
            [](WorldHandle& h, py::handle agent) { h.requireAtHand(); return observationOf(h, agentIndex(h, agent)); },
            py::arg("agent") = 0,
            "The 35 inputs agent `agent`'s controller received in the last step, its lesion's "
            "held at 0 (float32).")
        .def(
            "set_lesion",
            [](WorldHandle& h, py::handle lesion, py::handle clamp, py::handle agent) {
                h.requireAtHand();
                // The agent is looked up before the lesion is read, so a call with both wrong
                // raises IndexError for the agent.
                const std::size_t index = agentIndex(h, agent);
                // lesionFrom() finishes before setLesion() is entered. A lesion that cannot be
                // read therefore throws while the agent still has its old one.
                h.setLesion(index, lesions::lesionFrom(lesion, clamp));
            },
            py::arg("lesion") = py::none(), py::arg("clamp") = py::none(), py::arg("agent") = 0,
            "Changes what agent `agent`'s controller is kept from using, from the next step on: "
            "lesion, the inputs it receives as 0 (None, \"eyes,touch,12\" or a sequence of names "
            "and indices), clamp, neurons whose firing is held (None, \"3,5=0.5\", a sequence of "
            "neuron indices held at 0 or a dict {neuron: firing}). Both None: no lesion. A "
            "lesion that does not fit (an unknown name, an index out of range or repeated, a "
            "clamp on a controller without neurons) raises ValueError and keeps the old one.")
        .def(
            "lesion", [](WorldHandle& h, py::handle agent) {
                h.requireAtHand();
                // Reads the lesion from the controller itself, so the answer also covers one that
                // came with the controller and was never set through set_lesion().
                return lesions::describe(h.agent(agentIndex(h, agent)).decisionMaker().lesion());
            },
            py::arg("agent") = 0,
            "Agent `agent`'s lesion: {\"inputs\": tuple of inputs held at 0, \"clamp\": "
            "{neuron: firing}}.")
        .def(
            "neurons", [](WorldHandle& h, py::handle agent) { h.requireAtHand(); return neuronsOf(h, agentIndex(h, agent)); },
            py::arg("agent") = 0,
             "Agent `agent`'s neurons now, {\"state\": float64 (N,), \"firing\": float64 (N,)}, "
             "or None for a controller without neurons.")
        .def(
            "grab",
            [](WorldHandle& h, py::handle x, py::handle y) {
                h.requireAtHand();
                // Both coordinates are converted before grabAt() is called, so a bad y cannot
                // leave a grab made with x alone.
                return h.world().grabAt(grabCoordinate(x, "x"), grabCoordinate(y, "y"));
            },
            py::arg("x"), py::arg("y"),
            "Takes hold of the first body added that lies under (x, y), at that point, "
            "and returns True; each step a spring then pulls the point towards the grab's "
            "target, which starts there. A miss changes nothing and returns False.")
        .def(
            "move_grab",
            [](WorldHandle& h, py::handle x, py::handle y) {
                h.requireAtHand();
                h.world().moveGrabTarget(grabCoordinate(x, "x"), grabCoordinate(y, "y"));
            },
            py::arg("x"), py::arg("y"), "Moves the grab's target to (x, y).")
        .def(
            "move_pointer",
            [](WorldHandle& h, py::handle x, py::handle y) {
                h.requireAtHand();
                // Makes the same call as move_grab above; a change to one has to be made in the
                // other for the two names to stay equal.
                h.world().moveGrabTarget(grabCoordinate(x, "x"), grabCoordinate(y, "y"));
            },
            py::arg("x"), py::arg("y"), "The same as move_grab (its earlier name).")
        .def(
            "release", [](WorldHandle& h) { h.requireAtHand(); h.world().releaseGrab(); }, "Lets go of the held body.")
        .def_property_readonly(
            "grabbed_point",
            [](const WorldHandle& h) -> py::object {
                h.requireAtHand();
                // The result may be empty, so it is tested before x and y are read. Returning None
                // keeps "nothing held" apart from a body held at (0, 0).
                const auto point = h.world().grabbedPoint();
                if (!point) return py::none();
                return py::make_tuple(point->x, point->y);
            },
            "The grabbed point of the held body as (x, y), or None while nothing is held.")
        .def_property_readonly("width", &WorldHandle::width)
        .def_property_readonly("height", &WorldHandle::height)
        .def_property_readonly("agent_count", &WorldHandle::agentCount)
        .def_property_readonly(
            "body_names", [](WorldHandle& h) { h.requireAtHand(); return stateRowNames(h.world()); },
                               "Names of the rows of state(), in order.")
        .def_property_readonly("step_count",
                               [](const WorldHandle& h) { h.requireAtHand(); return h.world().stepCount(); })
        .def_property_readonly("time", [](const WorldHandle& h) { h.requireAtHand(); return h.world().time(); })
        .def_property_readonly("time_step", [](WorldHandle& h) { h.requireAtHand(); return h.world().timeStep(); });

    // Naming WorldHandle as the base gives Scene all of World's methods and properties, so only
    // the constructor is bound here.
    py::class_<SceneHandle, WorldHandle>(m, "Scene", R"doc(
The program's scene: a 6 x 4 box, the agent, six free discs and a capsule.
seed: None (from the clock) or 1 to 2**32 - 1 for the agent's random walk, the
same seed as orbilon_headless's. controller: None (the random walk), a
LinearController or CtrnnController (the scene runs a copy in its initial
state, in C++) or f(inputs float32 (35,)) -> 5 values in [0, 1]. lesion,
clamp: as World.set_lesion; when given they replace the controller's own.)doc")
        .def(py::init([](py::handle seed, py::handle controller, py::handle lesion, py::handle clamp) {
                 // The seed goes to controllerFrom() as seedFrom() returns it. Unlike load(), this
                 // constructor does not replace a 0 with a number from the system.
                 return new SceneHandle(controllerFrom(controller, seedFrom(seed), lesion, clamp));
             }),
             py::arg("seed") = py::none(), py::arg("controller") = py::none(), py::arg("lesion") = py::none(),
             py::arg("clamp") = py::none());
}

}  // namespace orbilon
