/*
 * Exposes batches of scenes to Python: arguments are checked and turned into worlds with the
 * interpreter lock held, then step() and act() release it while the scenes advance. batchFrom
 * builds a batch that either owns scenes made from seeds or borrows existing Scene/World objects.
 * Around each call without the lock, a Lending marks the batch busy and its borrowed worlds lent.
 * Setting the thread count, observations() and state() refuse a busy batch.
 */
#include <memory>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "Checks.h"
#include "LesionArguments.h"
#include <orbilon/scenario/ExternalController.h>

#include "PythonController.h"
#include "SceneBatch.h"
#include "SceneHandle.h"
#include "StateArrays.h"

namespace orbilon {

namespace py = pybind11;

namespace {

// Holds the Python objects of the worlds it steps in place.
struct PythonBatch : SceneBatch {
    using SceneBatch::SceneBatch;
    // A reference to each borrowed Scene or World, which keeps the raw WorldHandle pointers handed
    // to SceneBatch valid. Empty for a batch made from seeds.
    std::vector<py::object> kept;
    // Why act() is refused ("" for a batch made for actions).
    std::string notForActions;
    // Stepping with the interpreter lock released: any call meanwhile comes
    // from another thread.
    bool busy = false;
};

// Reaches Python as a ValueError. It does not return, so code after a failed check is not run.
[[noreturn]] void reject(const std::string& what) { throw py::value_error(what); }

// Call with the interpreter lock held: busy is a plain bool, and that lock is what orders its
// reads and writes between threads.
void requireIdle(const PythonBatch& b) {
    if (b.busy)
        reject("this SceneBatch is being stepped by another thread; wait for its call to return");
}

// The batch and the Scene/World objects it holds, kept from other threads
// while it steps them without the interpreter lock; made and ended with the
// lock held.
class Lending {
public:
    // Makes every check before setting any flag. If a constructor throws, its destructor does not
    // run, so a flag set before a refusal would stay set and block the batch or world for good.
    explicit Lending(PythonBatch& batch) : b(batch) {
        requireIdle(b);
        // Two batches may hold the same world, and this batch's busy flag says nothing about the
        // other one; the mark on the world itself does.
        for (const py::object& kept : b.kept) {
            if (kept.cast<WorldHandle&>().lent())
                reject("a scene of this batch is being stepped by another SceneBatch on another "
                       "thread; wait for its call to return");
        }
        b.busy = true;
        for (const py::object& kept : b.kept) kept.cast<WorldHandle&>().lend(true);
    }
    ~Lending() {
        for (const py::object& kept : b.kept) kept.cast<WorldHandle&>().lend(false);
        b.busy = false;
    }
    // A copy would clear the flags when it ended, while the original was still stepping.
    Lending(const Lending&) = delete;
    Lending& operator=(const Lending&) = delete;

private:
    PythonBatch& b;
};

constexpr std::uint64_t maxThreads = 1024;

// Zero stands for None, so a count that is given starts at 1.
unsigned threadsFrom(py::handle threads) {
    if (threads.is_none()) return 0;
    return static_cast<unsigned>(checks::count(threads, "threads", 1, maxThreads, "None (all cores)"));
}

std::string typeName(py::handle value) { return std::string(py::str(py::type::of(value).attr("__name__"))); }

// A world stepped by two threads at once would be corrupted.
void refuseRepeats(const std::vector<WorldHandle*>& shared, const std::vector<std::size_t>& positions,
                   const std::vector<py::object>& kept) {
    // Compares addresses from each entry onwards, so the first object found twice is reported with
    // all its positions. For [A, B, A], i = 0 collects "0, 2" with times = 2 and rejects. The
    // three vectors run in parallel: entry i of each describes the same scene.
    for (std::size_t i = 0; i < shared.size(); ++i) {
        std::string at;
        std::size_t times = 0;
        for (std::size_t j = i; j < shared.size(); ++j) {
            if (shared[j] != shared[i]) continue;
            at += (at.empty() ? "" : ", ") + std::to_string(positions[j]);
            ++times;
        }
        if (times > 1)
            reject("scenes holds the same " + typeName(kept[i]) + " object at positions " + at +
                   "; a batch steps each of its scenes on its own, so each must be a separate object");
    }
}

std::string describe(py::handle controller) {
    if (controller.is_none()) return "controller=None";
    return "controller=" + typeName(controller);
}

// Sorts the items into owned or shared in one pass; a mixed or empty list can only be told once
// the loop has ended. The batch is made after the checks on the scenes, so a rejection merely
// drops the local lists.
std::unique_ptr<PythonBatch> batchFrom(py::handle scenes, py::handle controller,
                                      py::handle threads, py::handle lesion, py::handle clamp) {
    // A str is itself iterable: without the second test, "12" would be read as the two items "1"
    // and "2".
    if (!py::isinstance<py::iterable>(scenes) || py::isinstance<py::str>(scenes))
        reject("scenes must be an iterable of seeds or of Scene/World objects, got " + typeName(scenes));
    // The type is tested first because casting a controller object to a string would throw. Any
    // other string ends in the rejection below.
    const bool actions = py::isinstance<py::str>(controller) &&
                         controller.cast<std::string>() == "actions";
    if (!actions && !controller.is_none() && !py::isinstance<Controller>(controller))
        reject("controller must be None, a LinearController, a CtrnnController or \"actions\", got " +
               std::string(py::repr(controller)));
    std::vector<std::unique_ptr<WorldHandle>> owned;
    std::vector<WorldHandle*> shared;
    std::vector<py::object> kept;
    std::vector<std::size_t> positions;
    std::size_t position = 0;
    for (py::handle item : scenes) {
        const std::size_t at = position++;
        if (py::isinstance<WorldHandle>(item)) {
            if (!controller.is_none())
                reject("a batch of worlds keeps their own controllers; pass controller=None");
            if (lesions::given(lesion, clamp))
                reject("a batch of worlds keeps their own lesions; set them with World.set_lesion");
            shared.push_back(&item.cast<WorldHandle&>());
            // Takes a reference of its own, since the loop's handle is only borrowed. Objects
            // yielded by a generator could otherwise be destroyed as the loop moves on, leaving a
            // dangling pointer in shared.
            kept.push_back(py::reinterpret_borrow<py::object>(item));
            positions.push_back(at);
            continue;
        }
        std::unique_ptr<Controller> c;
        if (actions) {
            c = std::make_unique<ExternalController>(Agent::inputCount, Agent::outputCount);
            lesions::applyTo(*c, lesion, clamp);
        } else {
            c = controllerFrom(controller, seedFrom(item), lesion, clamp);
        }
        owned.push_back(std::make_unique<SceneHandle>(std::move(c)));
    }
    if (!owned.empty() && !shared.empty())
        reject("scenes must be all seeds or all Scene/World objects");
    if (owned.empty() && shared.empty()) reject("scenes must not be empty");
    refuseRepeats(shared, positions, kept);
    for (WorldHandle* w : shared) {
        if (w->agentCount() == 0) reject("every world of a batch needs an agent");
        if (w->callsPython())
            reject("a batch runs on several threads and cannot call Python controllers");
    }
    auto batch = std::make_unique<PythonBatch>(std::move(owned), std::move(shared),
                                               threadsFrom(threads));
    // Moving the vector leaves the Python objects where they are, so the pointers already passed
    // on still hold.
    batch->kept = std::move(kept);
    if (!batch->kept.empty())
        batch->notForActions = "this one holds Scene/World objects, which keep their own controllers";
    else if (!actions)
        batch->notForActions = "this one was made with " + describe(controller);
    return batch;
}

}  // namespace

void bindBatch(py::module_& m) {
    // pybind11 needs the base registered before a class that names it. It has no init, so Python
    // cannot construct it directly.
    py::class_<SceneBatch>(m, "_SceneBatchBase");
    py::class_<PythonBatch, SceneBatch>(m, "SceneBatch", R"doc(
Many independent scenes stepped in C++ on several threads, the interpreter
lock released. scenes: seeds (each a Scene(seed, controller)) or Scene/World
objects (stepped in place, each object once; they must not have Python
controllers).
controller: None (each scene's random walk from its seed), a LinearController
or CtrnnController (each scene gets a copy in its initial state) or "actions"
(the agents follow act()'s actions and keep the last one; before the first,
their drives are off and their springs at full length). lesion, clamp: for
every scene's controller, as World.set_lesion (not for a batch of worlds).
threads: None for every core. Each scene's result is the same whatever the
number of threads.)doc")
        .def(py::init(&batchFrom), py::arg("scenes"), py::arg("controller") = py::none(),
             py::arg("threads") = py::none(), py::arg("lesion") = py::none(),
             py::arg("clamp") = py::none())
        .def("__len__", &SceneBatch::size)
        .def_property(
            "threads", &SceneBatch::threads,
            [](PythonBatch& b, py::handle t) {
                requireIdle(b);
                b.setThreads(threadsFrom(t));
            })
        .def(
            "step",
            [](PythonBatch& b, py::handle n) {
                // Converted before the lending starts, so a bad n is refused with no flag set and
                // the lock still held.
                const std::uint64_t count = checks::count(n, "n");
                // Must be declared before the lock release. Locals are destroyed in reverse order,
                // so the lock is taken back first and the flags are then cleared under it, also
                // when step() throws.
                Lending lending(b);
                py::gil_scoped_release released;
                b.step(count);
            },
            py::arg("n") = 1,
            "Advances every scene n steps. Ctrl+C stops it within about 0.1 s with every scene "
            "at the same whole step, and raises KeyboardInterrupt.")
        .def(
            "act",
            [](PythonBatch& b, py::handle actions) {
                // An empty text is the permission to act; otherwise it completes the error
                // message.
                if (!b.notForActions.empty())
                    reject("act() needs a batch made with controller=\"actions\"; " + b.notForActions);
                const std::size_t n = b.size();
                auto a = checks::doubles(actions, {n, std::size_t{Agent::outputCount}}, "actions");
                std::vector<float> rows(n * Agent::outputCount);
                const double* data = a.data();
                // The whole array is checked and narrowed to float before any scene moves, so a
                // rejected value leaves every scene as it was.
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    // Written as a negated range test so that NaN, which fails both comparisons,
                    // is refused too. The row comes from integer division: with five outputs, i =
                    // 12 is reported as row 2.
                    if (!(data[i] >= 0.0 && data[i] <= 1.0))
                        reject("actions must be values in [0, 1]; row " +
                               std::to_string(i / Agent::outputCount) + " holds " +
                               std::to_string(data[i]));
                    rows[i] = static_cast<float>(data[i]);
                }
                {
                    // The inner block ends the lending and takes the lock back before the NumPy
                    // array is made, since creating a Python object requires the lock.
                    Lending lending(b);
                    py::gil_scoped_release released;
                    b.act(rows.data());
                }
                py::array_t<float> obs({static_cast<py::ssize_t>(n),
                                        static_cast<py::ssize_t>(Agent::inputCount)});
                b.observations(obs.mutable_data());
                return obs;
            },
            py::arg("actions"),
            "Each scene's agent takes its row of actions (n, 5) as its commands now, then "
            "every scene makes one step; returns the observations (n, 35). Only for a batch "
            "made with controller=\"actions\".")
        .def(
            "observations",
            [](PythonBatch& b) {
                // Holding the interpreter lock is not enough here, because a thread that is
                // stepping this batch has given it up; the flag shows that the worlds are in
                // motion.
                requireIdle(b);
                py::array_t<float> obs({static_cast<py::ssize_t>(b.size()),
                                        static_cast<py::ssize_t>(Agent::inputCount)});
                b.observations(obs.mutable_data());
                return obs;
            },
            "The inputs each scene's agent saw in its last step, (n, 35) float32.")
        .def(
            "state",
            [](PythonBatch& b, py::handle index) {
                requireIdle(b);
                // The index is checked against the batch size before it is used to reach a world,
                // and the message tells the caller how many scenes there are.
                const std::size_t i = checks::index(index, "scene", b.size(),
                                                    "the batch has " + std::to_string(b.size()) + " scene(s)");
                return stateOf(b.world(i).world(), b.world(i).agentList());
            },
            py::arg("index"), "state() of scene `index`.");
}

}  // namespace orbilon
