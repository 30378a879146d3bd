/*
 * Runs many episodes of one task side by side for Python, with one row of actions, observations
 * and results per sub-environment. Arguments are checked and turned into C++ values while the
 * interpreter lock is held. The lock is then released for resetting, stepping and drawing, and a
 * busy flag turns away a second step or reset in the meantime. reset() has to come before step,
 * pictures, state and outcome. Actions and seeds pass through buffers that are sized once and
 * reused, and close() puts the environment out of use for good.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "Checks.h"
#include "Episode.h"
#include "StateArrays.h"
#include "VectorEpisodes.h"
#include <orbilon/cairo/CairoPicture.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/SceneFile.h>
#include <orbilon/scenario/Task.h>

namespace orbilon {

namespace py = pybind11;

namespace {

constexpr std::size_t observationSize = Episode::observationSize;
constexpr std::size_t actionSize = Episode::actionSize;
// The window's picture: 600 x 400 pixels, 100 per world unit.
constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;
constexpr float pictureScale = 100.0f;
constexpr unsigned maxThreads = 1024;

// Being noreturn, it can end a function that would otherwise owe a return value, as in taskFrom.
[[noreturn]] void reject(const std::string& message) { throw py::value_error(message); }

std::string reprOf(py::handle value) { return py::repr(value); }

std::uint64_t countFrom(py::handle value, const char* what, std::uint64_t least,
                        std::uint64_t most) {
    // The limits are compared as Python integers, before any narrowing, so -1 cannot turn into a
    // huge count and 2**64 + 3 cannot wrap to 3. A null n means that the value was no integer, and
    // it gets the same message.
    py::object n = checks::wholeOrNull(value);
    if (!n || n < py::int_(least) || n > py::int_(most))
        reject(std::string(what) + " must be an int from " + std::to_string(least) + " to " +
               std::to_string(most) + ", got " + reprOf(value));
    return n.cast<std::uint64_t>();
}

// Accepts built-in names alone. Anything else, whether a misspelt name or an object that is no
// string, falls through to the last reject, while an invalid_argument from Task::named keeps its
// own text.
std::unique_ptr<Task> taskFrom(py::handle task, bool randomizeStart) {
    if (py::isinstance<py::str>(task)) {
        const std::string name = task.cast<std::string>();
        const auto& names = Task::builtInNames();
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            try {
                return Task::named(name, randomizeStart);
            } catch (const std::invalid_argument& e) {
                reject(e.what());
            }
        }
    }
    reject("task must be \"forward\", \"explore\" or \"discriminate\" (a VectorEnv computes "
           "its rewards in C++), got " + reprOf(task));
}

SceneFile sceneFrom(py::handle scene, const Task& task) {
    // Returns ahead of the bringsScene() test, so a task with its own scene is refused only when a
    // file is given as well.
    if (scene.is_none()) return OrbilonWorld::scene();
    const std::string fileName = checks::path(scene);
    if (task.bringsScene())
        reject("the task \"" + task.name() + "\" brings its own scene: it takes no scene file "
               "(got " + fileName + ")");
    SceneFile file = SceneFile::load(fileName);
    try {
        // Built only to learn whether an episode can start from this file, then dropped. Testing
        // here lets the message name the file.
        EpisodeStart check(file);
    } catch (const std::invalid_argument& e) {
        reject(fileName + ": " + e.what());
    }
    return file;
}


unsigned threadsFrom(py::handle threads) {
    // 0 asks for one thread per core. countFrom starts at 1, so None is the only way to get it.
    if (threads.is_none()) return 0;
    return static_cast<unsigned>(countFrom(threads, "threads", 1, maxThreads));
}

VectorEpisodes episodesFrom(py::handle n, py::handle task, py::handle maxSteps,
                            bool randomizeStart, py::handle threads, py::handle scene) {
    // The upper limit keeps n * observationSize * sizeof(float), the byte size of the observation
    // array, from overflowing size_t.
    const std::size_t count = countFrom(n, "n", 1, SIZE_MAX / (observationSize * sizeof(float)));
    const std::unique_ptr<Task> prototype = taskFrom(task, randomizeStart);
    return VectorEpisodes(count, *prototype, sceneFrom(scene, *prototype),
                          countFrom(maxSteps, "max_episode_steps", 1, UINT64_MAX),
                          threadsFrom(threads));
}

// Shows the value it is handed, which for a list of seeds is the one bad item and not the whole
// list.
[[noreturn]] void refuseSeed(py::handle given) {
    reject("seed must be None, an integer of 0 or more (an int or a NumPy integer, not a bool; "
           "sub-environment i gets seed + i) or a list of one such integer or None per "
           "sub-environment, got " + reprOf(given));
}

// What the episode's generator takes for an environment's seed, as orbilon.Env:
// its low 64 bits.
std::uint64_t seedOf(const py::object& seed, py::handle given) {
    // The sign test has to come before the mask, since -1 & (2**64 - 1) would pass as the seed
    // 2**64 - 1. Large seeds wrap and do not fail: 2**64 + 5 becomes 5.
    if (!seed || seed < py::int_(0)) refuseSeed(given);
    return (seed & py::int_(UINT64_MAX)).cast<std::uint64_t>();
}

// Marks a call that releases the interpreter lock: another Python thread's
// call meanwhile is refused instead of racing it.
class InUse {
public:
    // Has to be declared before gil_scoped_release in the same block, so that it is destroyed
    // after it. The flag is then set and cleared only while the interpreter lock is held, which
    // lets a plain bool do. The destructor clears it also when the work throws.
    explicit InUse(bool& flag) : busy(flag) { busy = true; }
    ~InUse() { busy = false; }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    bool& busy;
};

// The environment behind orbilon.VectorEnv, which adds the spaces in Python.
class VectorEnvCore {
public:
    // The buffers take their sizes from episodes, which is declared above them and so is built
    // first.
    VectorEnvCore(py::handle n, py::handle task, py::handle maxSteps, bool randomizeStart,
                  py::handle threads, py::handle scene)
        : episodes(episodesFrom(n, task, maxSteps, randomizeStart, threads, scene)),
          actions(episodes.size() * actionSize),
          seeds(episodes.size()),
          seeded(episodes.size()) {}

    std::size_t size() const { return episodes.size(); }

    py::tuple reset(py::handle seed) {
        refuseUnlessFree();
        // A bad seed throws here, before any episode has been reset. The seeds and the new array
        // both need the interpreter lock, so they are dealt with before it is released; the
        // episodes then work on plain pointers.
        seedsFrom(seed);
        py::array_t<float> obs = observationArray();
        float* out = obs.mutable_data();
        {
            InUse inUse(busy);
            py::gil_scoped_release released;
            episodes.reset(seeds.data(), seeded.data(), out);
        }
        return py::make_tuple(obs, py::dict());
    }

    py::tuple step(py::handle actionValues) {
        refuseUnlessFree();
        if (!episodes.hasStarted()) reject("call reset() before step()");
        // The whole array is checked before the episodes advance, so a bad value in the last row
        // leaves every sub-environment where it was.
        readActions(actionValues);
        const auto n = static_cast<py::ssize_t>(size());
        py::array_t<float> obs = observationArray();
        py::array_t<double> rewards(n);
        py::array_t<bool> terminated(n);
        py::array_t<bool> truncated(n);
        // Pointers into the four new arrays, taken while the interpreter lock is held. The local
        // handles keep the arrays alive until the step is done.
        const VectorEpisodes::Results out{obs.mutable_data(), rewards.mutable_data(),
                                          terminated.mutable_data(), truncated.mutable_data()};
        {
            InUse inUse(busy);
            py::gil_scoped_release released;
            episodes.step(actions.data(), out);
        }
        return py::make_tuple(obs, rewards, terminated, truncated, py::dict());
    }

    // Returns one array per sub-environment, in index order. A single CairoPicture serves them
    // all, and the interpreter lock is taken back after each drawing, because creating the next
    // array needs it.
    py::tuple pictures() {
        refuseUnlessFree();
        if (!episodes.hasStarted()) reject("call reset() before render()");
        const CairoPicture picture(pictureWidth, pictureHeight, pictureScale);
        py::tuple result(size());
        for (std::size_t i = 0; i < size(); ++i) {
            py::array_t<std::uint8_t> rgb({static_cast<py::ssize_t>(picture.height()),
                                           static_cast<py::ssize_t>(picture.width()),
                                           static_cast<py::ssize_t>(3)});
            std::uint8_t* pixels = rgb.mutable_data();
            {
                InUse inUse(busy);
                py::gil_scoped_release released;
                const std::vector<std::uint8_t> drawn =
                    picture.renderRgb(episodes.episode(i).world());
                std::copy(drawn.begin(), drawn.end(), pixels);
            }
            result[i] = rgb;
        }
        return result;
    }

    py::dict state(py::handle index) {
        refuseUnlessFree();
        if (!episodes.hasStarted()) reject("call reset() before state()");
        py::object i = checks::wholeOrNull(index);
        // Negative indices are refused, not counted from the end as in a Python list. Comparing as
        // Python integers catches an index too large for size_t before the cast.
        if (!i || i < py::int_(0) || i >= py::int_(size()))
            throw py::index_error("index must be an int from 0 to " + std::to_string(size() - 1) +
                                  ", got " + reprOf(index));
        Episode& e = episodes.episode(i.cast<std::size_t>());
        return stateOf(e.world(), {&e.agent()});
    }

    // What sub-environment i's task reported at the end of its last step:
    // (judged, success, object).
    py::tuple outcome(py::handle index) {
        refuseUnlessFree();
        if (!episodes.hasStarted()) reject("call reset() before step()");
        const std::size_t i = checks::index(index, "index", size(), "the environment has " +
                                            std::to_string(size()) + " sub-environments");
        const TaskOutcome o = episodes.episode(i).outcome();
        return py::make_tuple(o.judged, o.success, o.object);
    }

    py::array_t<std::uint64_t> elapsedSteps() {
        refuseUnlessFree();
        py::array_t<std::uint64_t> steps(static_cast<py::ssize_t>(size()));
        for (std::size_t i = 0; i < size(); ++i) steps.mutable_at(i) = episodes.episode(i).steps();
        return steps;
    }

    void close() {
        // Comes ahead of refuseUnlessFree(), which raises for a closed environment, so a second
        // close() does nothing. During another thread's step the call is refused and the
        // environment stays open.
        if (closed) return;
        refuseUnlessFree();
        episodes.setThreads(1);
        closed = true;
    }

    bool isClosed() const { return closed; }

    double lastSeconds() const {
        refuseUnlessFree();
        return episodes.lastSeconds();
    }

    void setThreads(py::handle threads) {
        // Changing the number of threads in the middle of another thread's step is refused, as
        // that step is using them.
        refuseUnlessFree();
        episodes.setThreads(threadsFrom(threads));
    }

    // Public because the threads property in bindVectorEnv reads it directly.
    VectorEpisodes episodes;

private:
    // Reads the flags with the interpreter lock held, as InUse writes them, so callers have to run
    // it before they release the lock.
    void refuseUnlessFree() const {
        if (closed) reject("the environment is closed");
        if (busy) reject("the environment is in use by another thread");
    }

    py::array_t<float> observationArray() const {
        return py::array_t<float>(
            {static_cast<py::ssize_t>(size()), static_cast<py::ssize_t>(observationSize)});
    }

    // Fills seeds and seeded for the coming reset. seeded[i] tells whether seeds[i] counts; where
    // it is 0, seeds[i] may still hold a number from an earlier reset. None clears every flag, one
    // integer gives consecutive seeds, and a sequence gives each sub-environment its own seed or
    // none.
    void seedsFrom(py::handle seed) {
        const std::size_t n = size();
        if (seed.is_none()) {
            std::fill(seeded.begin(), seeded.end(), 0);
            return;
        }
        if (py::object first = checks::wholeOrNull(seed)) {
            // (seed + i) % 2**64, as Env takes seed + i.
            const std::uint64_t low = seedOf(first, seed);
            // Unsigned addition wraps: with low = 2**64 - 1, sub-environment 0 gets that number
            // and sub-environment 1 gets 0.
            for (std::size_t i = 0; i < n; ++i) {
                seeds[i] = low + i;
                seeded[i] = 1;
            }
            return;
        }
        // Strings and bytes are sequences to Python as well, so they are ruled out by type;
        // otherwise the complaint would be about their length or their letters.
        if (py::isinstance<py::str>(seed) || py::isinstance<py::bytes>(seed) ||
            !PySequence_Check(seed.ptr()))
            refuseSeed(seed);
        auto items = py::reinterpret_borrow<py::sequence>(seed);
        if (items.size() != n)
            reject("seed must hold one int or None per sub-environment (" + std::to_string(n) +
                   "), got " + std::to_string(items.size()) + " items");
        for (std::size_t i = 0; i < n; ++i) {
            py::object item = items[i];
            seeded[i] = !item.is_none();
            // wholeOrNull gives null for an item that is no integer; seedOf refuses that and
            // reports the item.
            if (seeded[i]) seeds[i] = seedOf(checks::wholeOrNull(item), item);
        }
    }

    void readActions(py::handle value) {
        const std::size_t n = size();
        // The common case, a float32 array of the right shape, read as it is.
        if (py::isinstance<py::array_t<float>>(value)) {
            // The element type has to match, so a float64 array takes the general path below. So
            // does a float32 array of the wrong shape, where checks::doubles is told which shape
            // to expect.
            auto a = py::reinterpret_borrow<py::array_t<float>>(value);
            if (a.ndim() == 2 && static_cast<std::size_t>(a.shape(0)) == n &&
                static_cast<std::size_t>(a.shape(1)) == actionSize) {
                // unchecked leaves out the bounds tests, which the shape comparison above makes
                // needless. It follows the array's strides, so slices and transposed arrays are
                // read in the right order.
                auto v = a.unchecked<2>();
                for (py::ssize_t i = 0; i < v.shape(0); ++i) {
                    for (py::ssize_t j = 0; j < v.shape(1); ++j)
                        actions[static_cast<std::size_t>(i) * actionSize + j] = v(i, j);
                }
                // Runs after the copy, so the buffer may hold refused values when this throws.
                // They are not stepped with, and the next successful read overwrites the whole
                // buffer.
                checkActions();
                return;
            }
        }
        auto a = checks::doubles(value, {n, actionSize}, "actions");
        const double* data = a.data();
        for (std::size_t k = 0; k < actions.size(); ++k) {
            // Checked as given, so that a value just above 1 is refused even
            // where it rounds to 1 as a float.
            if (!(data[k] >= 0.0 && data[k] <= 1.0)) refuseAction(k, data[k]);
            // By now 1.00000001 has been refused, though this cast would have made it exactly 1.
            actions[k] = static_cast<float>(data[k]);
        }
    }

    void checkActions() const {
        for (std::size_t k = 0; k < actions.size(); ++k) {
            // Written as a negation so that NaN, for which both comparisons are false, is refused
            // too.
            if (!(actions[k] >= 0.0f && actions[k] <= 1.0f)) refuseAction(k, actions[k]);
        }
    }

    [[noreturn]] static void refuseAction(std::size_t k, double value) {
        // k counts row by row: if actionSize were 5, k = 12 would be row 2, column 2.
        reject("actions must be finite values in [0, 1]; row " + std::to_string(k / actionSize) +
               " column " + std::to_string(k % actionSize) + " holds " +
               reprOf(py::float_(value)));
    }

    // Laid out row by row: the values of sub-environment i start at i * actionSize. The length is
    // set in the constructor and does not change afterwards.
    std::vector<float> actions;
    std::vector<std::uint64_t> seeds;
    // Not a vector of bool, which packs its bits and has no data() pointer to hand to
    // episodes.reset().
    std::vector<unsigned char> seeded;
    bool closed = false;
    bool busy = false;
};

}  // namespace

void bindVectorEnv(py::module_& m) {
    // By Python's convention the names with a leading underscore are internal, meant for the
    // Python layer on top. Of the constructor arguments only scene has a default, so that layer
    // has to supply the others.
    py::class_<VectorEnvCore>(m, "_VectorEnvCore")
        .def(py::init<py::handle, py::handle, py::handle, bool, py::handle, py::handle>(),
             py::arg("n"), py::arg("task"), py::arg("max_episode_steps"),
             py::arg("randomize_start"), py::arg("threads"), py::arg("scene") = py::none())
        .def("reset", &VectorEnvCore::reset, py::arg("seed") = py::none())
        .def("_outcome", &VectorEnvCore::outcome, py::arg("index"))
        .def("step", &VectorEnvCore::step, py::arg("actions"))
        .def("_pictures", &VectorEnvCore::pictures)
        .def("state", &VectorEnvCore::state, py::arg("index"),
             "state() of sub-environment `index`, as orbilon.Env.state().")
        .def("close", &VectorEnvCore::close, "Stops the helper threads; no more calls after it.")
        .def_property_readonly("closed", &VectorEnvCore::isClosed)
        .def_property_readonly("num_envs", &VectorEnvCore::size)
        .def_property(
            "threads", [](VectorEnvCore& e) { return e.episodes.threads(); },
            &VectorEnvCore::setThreads,
            "Threads that step the sub-environments (set None for one per core).")
        .def_property_readonly("elapsed_steps", &VectorEnvCore::elapsedSteps,
                               "Steps taken in each sub-environment's current episode.")
        .def_property_readonly(
            "_last_seconds", &VectorEnvCore::lastSeconds,
            "Wall time of the threaded C++ part of the last step() or reset(), for benchmarks.");
}

}  // namespace orbilon
