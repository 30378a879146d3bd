/*
 * Drives one Episode on behalf of Python: EnvCore checks arguments, seeds, resets and steps the
 * episode, and returns observations, rewards and end flags. A rollout runs wholly in C++ with the
 * interpreter lock released when neither the controller nor the reward is Python code; otherwise
 * it loops over the same reset and step that Python calls. PythonTask lets a Python object draw
 * the start, while its reward and ending are asked for in EnvCore::step. An optional recording
 * follows either route and is dropped once writing to it fails. A first reset or rollout must come
 * before step, state, render and contacts.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Checks.h"
#include "ControllerText.h"
#include "EpisodeRecording.h"
#include "Episode.h"
#include "LesionArguments.h"
#include "StateArrays.h"
#include "WorldHandle.h"
#include <orbilon/cairo/CairoPicture.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RunInfo.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/ForwardTask.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/ParametricController.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// The window's picture: the 6 x 4 box at 100 pixels per world unit.
constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;
constexpr float pictureScale = 100.0f;

// A task written in Python: its start() (when it has one) draws the start
// from the episode's generator; the rest of its methods are called by the
// environment after each step, where the observation and action are at hand.
class PythonTask : public Task {
public:
    PythonTask(py::object object, bool randomizeStart)
        : object(std::move(object)), shifted(randomizeStart) {}

    // The copy refers to the same Python object, so both share whatever state the task keeps.
    // Raising the reference count needs the interpreter lock.
    std::unique_ptr<Task> copy() const override { return std::make_unique<PythonTask>(*this); }
    std::string name() const override { return py::str(py::type::of(object).attr("__name__")); }
    // Optional on the Python side: a missing attribute counts as false. The value is read as an
    // attribute and judged by its truth, not called.
    bool bringsScene() const override {
        return py::hasattr(object, "brings_scene") && py::bool_(object.attr("brings_scene"));
    }
    // Falls back to the forward task's start when the object has no start method or when that
    // method returns None. Any other result must be the text of a scene file, which is parsed and
    // then checked by building an EpisodeStart from it.
    EpisodeStart drawStart(EpisodeRandom& random, const SceneFile& scene) const override {
        if (!py::hasattr(object, "start")) return shifted.drawStart(random, scene);
        std::ostringstream text;
        scene.write(text);
        // Passed by reference so that draws made in Python advance the episode's own generator;
        // with a copy, the generator would stay where it was. Python does not own it, so a task
        // must not use a kept rng after the environment is gone.
        py::object drawn = object.attr("start")(py::cast(&random, py::return_value_policy::reference),
                                               text.str());
        if (drawn.is_none()) return shifted.drawStart(random, scene);
        if (!py::isinstance<py::str>(drawn))
            throw py::value_error(name() + ".start(rng, scene) must return a scene file's text or "
                                  "None, got " + std::string(py::repr(drawn)));
        std::istringstream in(drawn.cast<std::string>());
        SceneFile file = SceneFile::read(in, name() + ".start()");
        try {
            return EpisodeStart(std::move(file));
        } catch (const std::invalid_argument& e) {
            // Raised anew to put the task's name in front of the message.
            throw py::value_error(name() + ".start(): " + e.what());
        }
    }
    void begin(const EpisodeStart&, const World&, const Agent&) override {}
    // A placeholder: EnvCore::step replaces this 0.0 with the Python object's own reward.
    double reward(const World&, const Agent&, const StepStart&) override { return 0.0; }

    py::object object;

private:
    ForwardTask shifted;  // its start only
};

// The episode behind orbilon.Env, which adds the spaces in Python.
class EnvCore {
public:
    // The task argument is used twice. taskFrom makes the C++ task that the episode runs on, and
    // the body then keeps the Python object that supplies rewards. A task object goes to
    // pythonTask, a plain callable to reward, and a built-in name to neither, so at most one of
    // the two is set.
    EnvCore(py::handle task, py::handle maxSteps, bool randomizeStart, py::handle scene)
        : episode(*taskFrom(task, randomizeStart), sceneFrom(scene, task, randomizeStart),
                  stepLimitFrom(maxSteps)) {
        if (isPythonTask(task)) {
            pythonTask = py::reinterpret_borrow<py::object>(task);
            // isPythonTask has only seen that the attribute exists. An object with reward = 3 gets
            // that far and is refused here.
            for (const char* required : {"reward"}) {
                if (!PyCallable_Check(py::getattr(pythonTask, required, py::none()).ptr()))
                    throw py::value_error("a task class needs a method " + std::string(required) +
                                          "(env, observation, action) -> float");
            }
        } else if (PyCallable_Check(task.ptr())) {
            reward = py::reinterpret_borrow<py::object>(task);
        }
    }

    // Seeding comes first so that the new start is drawn from the new seed. The recording and the
    // task's own reset follow the episode's, so both find an episode that has started.
    py::tuple reset(py::handle seed) {
        seedWith(seed);
        episode.reset();
        // Left at true from the last episode, this would make ended() hold at once and step()
        // refuse to run.
        pythonEnded = false;
        if (recording) beginRecording();
        if (pythonTask && py::hasattr(pythonTask, "reset")) pythonTask.attr("reset")(py::cast(this));
        return py::make_tuple(observation(), py::dict());
    }

    // Each episode from the next reset on to folder/episode-NNNNNN.h5.
    void recordEpisodes(py::handle folder, py::handle every, bool contacts) {
        if (recording) throw py::value_error("this environment is being recorded already");
        RecordingOptions options;
        options.every = checks::count(every, "every");
        if (options.every == 0) throw py::value_error("every must be 1 or more, got 0");
        options.contacts = contacts;
        recording = std::make_unique<EpisodeRecording>(checks::path(folder), options, episode);
    }

    // Closes the episode being recorded; returns every file written.
    std::vector<std::string> stopRecording() {
        // Stopping when nothing is being recorded is no error and gives an empty list.
        if (!recording) return {};
        // Moved out of the member first, so the environment no longer counts as recording even if
        // closing the file throws.
        std::unique_ptr<EpisodeRecording> stopping = std::move(recording);
        try {
            stopping->ended();
        } catch (const RecordingError& e) {
            raiseOsError(e);
        }
        return stopping->files();
    }

    // None says that no recording is on, which an empty list would not tell apart from a recording
    // without files.
    py::object recordedFiles() const {
        if (!recording) return py::none();
        return py::cast(recording->files());
    }

    std::uint64_t recordedSteps() const { return recording ? recording->steps() : 0; }

    // Advances the episode first and then asks Python for the reward and the ending, so those
    // calls see the world and the observation after the step. The final values go to the recording
    // before they are returned.
    py::tuple step(py::handle actionValue) {
        if (!episode.hasStarted()) throw py::value_error("call reset() before step()");
        if (ended())
            throw py::value_error(std::string("the episode has ended (") +
                                  (terminated() ? "terminated" : "truncated") + " after " +
                                  std::to_string(episode.steps()) +
                                  " steps): call reset() before step()");
        float action[Episode::actionSize];
        // Filled before the episode moves, so a refused action leaves the episode as it was.
        checks::unitValues(actionValue, Episode::actionSize, "action", action);
        double r = episode.step(action);
        py::array_t<float> obs = observation();
        // The callable's number replaces the episode's own. It must be finite, as a single NaN
        // would turn a whole rollout's total into NaN.
        if (reward) r = checks::finite(reward(py::cast(this), obs, actionValue), "reward");
        if (pythonTask) {
            r = checks::finite(pythonTask.attr("reward")(py::cast(this), obs, actionValue),
                               "the task's reward");
            // Asked after the reward. A task without a terminated method never ends its episode
            // itself, which leaves only truncation at the step limit.
            pythonEnded = py::hasattr(pythonTask, "terminated") &&
                          py::bool_(pythonTask.attr("terminated")(py::cast(this)));
        }
        // Read only now because, for a task object, terminated() returns the pythonEnded set just
        // above.
        const bool byTask = terminated();
        const bool truncated = episode.truncated();
        if (recording) {
            // The recording gets r after any Python reward has replaced it, and the last step is
            // written before the episode is closed.
            writing([&] { recording->stepped(r); });
            if (byTask || truncated) writing([&] { recording->ended(); });
        }
        // The info dict is filled on an episode's last step only; on the others it is empty.
        return py::make_tuple(obs, r, byTask, truncated,
                              byTask || truncated ? endInfo() : py::dict());
    }

    // A task object says when it ends; the episode knows only its truncation.
    bool terminated() const { return pythonTask ? pythonEnded : episode.terminated(); }
    bool ended() const { return terminated() || episode.truncated(); }

    // What the last step of an episode tells besides its reward.
    py::dict endInfo() {
        py::dict info;
        // For a task object the episode's own outcome is not consulted: info(env) alone decides
        // what is told, and without that method the dict stays empty.
        if (pythonTask) {
            if (py::hasattr(pythonTask, "info")) {
                py::object extra = pythonTask.attr("info")(py::cast(this));
                if (!py::isinstance<py::dict>(extra))
                    throw py::value_error("the task's info(env) must return a dict, got " +
                                          std::string(py::repr(extra)));
                info = py::dict(extra);
            }
            return info;
        }
        const TaskOutcome outcome = episode.outcome();
        // A missing "success" key means that the task gave no verdict, which differs from False.
        if (outcome.judged) info["success"] = outcome.success;
        if (!outcome.object.empty()) info["object"] = outcome.object;
        return info;
    }

    // Takes one of three routes. A ParametricController with a built-in task runs in
    // Episode::rollout; with a Python reward or task it is stepped from here; any other callable
    // is also stepped from here, being shown each observation as an array. Returns the sum of the
    // rewards.
    double rollout(py::handle controller, py::handle seed, py::handle lesion, py::handle clamp) {
        if (py::isinstance<ParametricController>(controller)) {
            // A copy: other threads may use the caller's controller meanwhile.
            std::unique_ptr<Controller> c = controller.cast<const ParametricController&>().copy();
            // Comes before seeding, so a refused lesion leaves the generator and the seedings
            // count untouched. It lands on the copy, and the caller's controller keeps its own.
            lesions::applyTo(*c, lesion, clamp);
            seedWith(seed);
            // Names this controller to beginRecording until the scope is left, whether by return
            // or by exception.
            const Deciding deciding(*this, *c, controllerText(*c, 0));
            if (reward || pythonTask) {
                // Starts the copy from its initial state, whatever state the caller's controller
                // had reached.
                c->resetState();
                return steppedInPython([&c](const float* obs) { return decide(*c, obs); });
            }
            // This route does not pass through EnvCore::reset, so beginRecording is not run and
            // the description is given here. It has to precede the std::move below, which empties
            // c.
            if (recording) recording->describe(decidingText, c->lesion().describe(), lastSeed);
            try {
                // Lets other Python threads run meanwhile. The lock is taken back when this object
                // is destroyed, which on an exception happens before the handlers below run; they
                // need it to raise Python errors.
                py::gil_scoped_release released;
                return episode.rollout(std::move(c), recording.get());
            } catch (const std::domain_error& e) {
                // Closing swallows a recording error of its own, so the message that reaches
                // Python is that of e.
                closeRecording();
                throw py::value_error(e.what());
            } catch (const RecordingError& e) {
                // A recording that failed to write is dropped, and later episodes run without it.
                recording.reset();
                raiseOsError(e);
            } catch (...) {
                closeRecording();  // Ctrl+C: complete up to the step reached
                throw;
            }
        }
        if (!PyCallable_Check(controller.ptr()))
            throw py::value_error("controller must be a LinearController, a CtrnnController or a "
                                  "callable f(observation) -> action, got " +
                                  std::string(py::str(py::type::of(controller).attr("__name__"))));
        // Holds the lesion's inputs at 0 in what the function is shown.
        Controller shown(Episode::observationSize, Episode::actionSize);
        lesions::applyTo(shown, lesion, clamp);
        seedWith(seed);
        // Functions have a __qualname__, but a callable instance such as a functools.partial has
        // none and is recorded under its repr.
        const py::object name = py::getattr(controller, "__qualname__", py::none());
        const Deciding deciding(*this, shown,
                                RunInfo::pythonFunction(name.is_none() ? std::string(py::repr(controller))
                                                                       : name.cast<std::string>()));
        // Each observation passes through shown, and the function receives a new array of
        // shown.inputs, so it can keep or change that array without affecting the next step.
        // Capturing shown by reference works because the loop finishes before this method returns.
        return steppedInPython([&shown, controller](const float* obs) {
            shown.receive(obs, Episode::observationSize);
            return controller(floats(shown.inputs.data(), shown.inputs.size()));
        });
    }

    // The info of the last episode's last step, after a rollout.
    py::dict lastInfo() {
        // Gives an empty dict unless the episode has run to its end. For a task object this calls
        // its info(env) once more, in addition to the call made by the last step.
        if (!episode.hasStarted() || !ended()) return py::dict();
        return endInfo();
    }

    // Makes a new array on each call, so observations kept by Python do not change when the
    // episode moves on.
    py::array_t<float> observation() const {
        py::array_t<float> obs(Episode::observationSize);
        std::copy(episode.observation(), episode.observation() + Episode::observationSize,
                  obs.mutable_data());
        return obs;
    }

    py::dict state() {
        if (!episode.hasStarted()) throw py::value_error("call reset() before state()");
        std::vector<Agent*> agents{&episode.agent()};
        return stateOf(episode.world(), agents);
    }

    py::array_t<std::uint8_t> render() {
        if (!episode.hasStarted()) throw py::value_error("call reset() before render()");
        const CairoPicture picture(pictureWidth, pictureHeight, pictureScale);
        const std::vector<std::uint8_t> rgb = picture.renderRgb(episode.world());
        // The height comes first, as image arrays are indexed by row: (400, 600, 3). The bytes are
        // copied in order, so the picture must supply 400 * 600 * 3 = 720000 of them, row by row.
        py::array_t<std::uint8_t> result({static_cast<py::ssize_t>(pictureHeight),
                                          static_cast<py::ssize_t>(pictureWidth),
                                          static_cast<py::ssize_t>(3)});
        std::copy(rgb.begin(), rgb.end(), result.mutable_data());
        return result;
    }

    std::string sceneText() const {
        std::ostringstream text;
        episode.scene().write(text);
        return text.str();
    }

    Episode episode;
    // Null unless the task argument was a plain callable.
    py::object reward;
    // Null unless the task argument was an object with a reward method.
    py::object pythonTask;
    // The task object's latest answer from terminated(); it stays false for other tasks.
    bool pythonEnded = false;
    // Times the episode's generator was seeded: Python tells from it whether a
    // refused call got that far.
    std::uint64_t seedings = 0;

private:
    // While a rollout runs: the controller that decides, for the recording.
    class Deciding {
    public:
        Deciding(EnvCore& env, const Controller& c, std::string text) : env(env) {
            env.decidingController = &c;
            env.decidingText = std::move(text);
        }
        // The text may stay behind, since beginRecording looks at the pointer first and uses the
        // text only when that is set.
        ~Deciding() { env.decidingController = nullptr; }
        // A copy's destructor would clear the pointer while the rollout is still running.
        Deciding(const Deciding&) = delete;
        Deciding& operator=(const Deciding&) = delete;

    private:
        EnvCore& env;
    };

    // Called by reset once the episode has started. Outside a rollout no controller is registered,
    // so the lesion is taken from the agent's own decision maker and the description says that the
    // actions came from Env.step.
    void beginRecording() {
        const Controller& decider =
            decidingController != nullptr ? *decidingController : episode.agent().decisionMaker();
        recording->describe(decidingController != nullptr ? decidingText
                                                           : "actions given to Env.step, not replayable",
                            decider.lesion().describe(), lastSeed);
        writing([&] { recording->begun(decider); });
    }

    // Ends the current episode's file but keeps the recording, so later episodes are still
    // recorded unless closing fails.
    void closeRecording() {
        if (!recording) return;
        try {
            recording->ended();
        } catch (const RecordingError&) {
            recording.reset();  // left as .partial; the caller's error says more
        }
    }

    // Runs one recording call. On failure the recording is dropped before OSError is raised, so
    // the next step goes on unrecorded instead of failing again.
    template <typename Work>
    void writing(Work work) {
        try {
            work();
        } catch (const RecordingError& e) {
            recording.reset();
            raiseOsError(e);
        }
    }

    // Sets the Python error by hand, and error_already_set then picks it up. The interpreter lock
    // must be held.
    [[noreturn]] static void raiseOsError(const RecordingError& e) {
        PyErr_SetString(PyExc_OSError, e.what());
        throw py::error_already_set();
    }

    // None leaves the generator where it is, so the next episode continues its sequence. An
    // invalid seed throws before the episode, lastSeed or the count has changed.
    void seedWith(py::handle seed) {
        if (seed.is_none()) return;
        episode.seed(seedFrom64(seed));
        lastSeed = seedFrom64(seed);
        ++seedings;
    }

    std::unique_ptr<EpisodeRecording> recording;
    // Not owned, and set only while a Deciding object exists.
    const Controller* decidingController = nullptr;
    std::string decidingText;
    // The last seed given explicitly, 0 before there was one. Episodes begun without a seed are
    // recorded with this value, as they carry on from the same generator.
    std::uint64_t lastSeed = 0;

    // reset(), then step(decide(observation)) until the episode ends.
    template <class Decide>
    double steppedInPython(Decide decide) {
        // The rollout has already seeded the generator, and None keeps it that way.
        reset(py::none());
        double total = 0.0;
        while (!ended()) {
            py::tuple result = step(decide(episode.observation()));
            // Entry 1 of the tuple from step is the reward, after a Python callable or task has
            // replaced it. Rewards of 0.5 and 0.25 add up to 0.75.
            total += result[1].cast<double>();
        }
        return total;
    }

    // Lets the controller decide once in C++ and returns its outputs as a new array, which step
    // then checks like an action that came from Python.
    static py::object decide(Controller& c, const float* obs) {
        c.receive(obs, Episode::observationSize);
        c.compute();
        return floats(c.outputs.data(), c.outputs.size());
    }

    static py::array_t<float> floats(const float* values, std::size_t count) {
        py::array_t<float> result(static_cast<py::ssize_t>(count));
        std::copy(values, values + count, result.mutable_data());
        return result;
    }

    // A task object: anything that is not a string and not a plain function
    // (a class instance with a reward method).
    static bool isPythonTask(py::handle task) {
        return !py::isinstance<py::str>(task) && py::hasattr(task, "reward");
    }

    static bool knownTask(const std::string& name) {
        const auto& names = Task::builtInNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    static std::unique_ptr<Task> taskFrom(py::handle task, bool randomizeStart) {
        // A class has the methods too, but they want an instance to call them on.
        if (PyType_Check(task.ptr())) {
            const std::string name = py::str(task.attr("__name__"));
            throw py::value_error("task must be a task object, not a class: got the class " + name +
                                  ", pass " + name + "() instead");
        }
        // Tested before callability, in the same order as in the constructor. An object with both
        // reward and __call__ must count as a task object in both places.
        if (isPythonTask(task))
            return std::make_unique<PythonTask>(py::reinterpret_borrow<py::object>(task),
                                                randomizeStart);
        // The forward task supplies the start and the ending; the callable only replaces the
        // reward.
        if (PyCallable_Check(task.ptr())) return std::make_unique<ForwardTask>(randomizeStart);
        if (py::isinstance<py::str>(task)) {
            try {
                return Task::named(task.cast<std::string>(), randomizeStart);
            } catch (const std::invalid_argument& e) {
                // For a built-in name the exception's own message is passed on. An unknown name
                // falls through to the general error below, which lists what is accepted.
                if (knownTask(task.cast<std::string>())) throw py::value_error(e.what());
            }
        }
        throw py::value_error("task must be \"forward\", \"explore\", \"discriminate\", a task "
                              "object (with reward(env, observation, action)) or a callable "
                              "reward(env, observation, action) -> float, got " +
                              std::string(py::repr(task)));
    }

    static SceneFile sceneFrom(py::handle scene, py::handle task, bool randomizeStart) {
        if (scene.is_none()) return OrbilonWorld::scene();
        const std::string fileName = checks::path(scene);
        // Makes a task just to ask whether it brings its own scene, since a scene file given as
        // well would contradict it.
        if (taskFrom(task, randomizeStart)->bringsScene())
            throw py::value_error("the task " + std::string(py::repr(task)) +
                                  " brings its own scene: it takes no scene file (got " +
                                  fileName + ")");
        SceneFile file = SceneFile::load(fileName);
        try {
            // A trial run on a copy of the file: a scene that cannot start an episode is refused
            // at construction, with its file name, instead of at the first reset.
            EpisodeStart check(file);
        } catch (const std::invalid_argument& e) {
            throw py::value_error(fileName + ": " + e.what());
        }
        return file;
    }

    static std::uint64_t stepLimitFrom(py::handle n) {
        const py::object value = checks::wholeOrNull(n);
        // The null test must come first, as the comparisons need a real object. They compare
        // Python integers, so 2**64 is refused here before the cast could overflow.
        if (!value || value < py::int_(1) || value > py::int_(UINT64_MAX))
            throw py::value_error("max_episode_steps must be an int of 1 or more, got " +
                                  std::string(py::repr(n)));
        return value.cast<std::uint64_t>();
    }

    // The generator's own seed; orbilon.Env reduces larger ones first.
    static std::uint64_t seedFrom64(py::handle seed) {
        const py::object value = checks::wholeOrNull(seed);
        // Same test as for the step limit, except that 0 is allowed; 2**64 - 1 is the largest
        // seed.
        if (!value || value < py::int_(0) || value > py::int_(UINT64_MAX))
            throw py::value_error("seed must be None or an int in [0, 2**64 - 1], got " +
                                  std::string(py::repr(seed)));
        return value.cast<std::uint64_t>();
    }
};

}  // namespace

void bindEnv(py::module_& m) {
    // Registered without a constructor, so Python receives generators only from C++.
    // PythonTask::drawStart relies on this registration to hand its generator to a task's start
    // method.
    py::class_<EpisodeRandom>(m, "EpisodeRandom", R"doc(
The generator an episode's start is drawn from (a std::mt19937_64): a task's
start(rng, scene) draws from it as the built-in tasks do.)doc")
        .def("uniform", py::overload_cast<>(&EpisodeRandom::uniform),
             "The next number in [0, 1): (draw >> 11) / 2**53.")
        .def("next", &EpisodeRandom::next, "The next 64-bit draw.");

    py::class_<EnvCore>(m, "_EnvCore")
        .def(py::init<py::handle, py::handle, bool, py::handle>(), py::arg("task"),
             py::arg("max_episode_steps"), py::arg("randomize_start"),
             py::arg("scene") = py::none())
        .def("reset", &EnvCore::reset, py::arg("seed") = py::none())
        .def("step", &EnvCore::step, py::arg("action"))
        .def("state", &EnvCore::state)
        .def("_render", &EnvCore::render)
        .def("rollout", &EnvCore::rollout, py::arg("controller"), py::arg("seed") = py::none(),
             py::arg("lesion") = py::none(), py::arg("clamp") = py::none())
        .def("_last_info", &EnvCore::lastInfo)
        .def("_record_episodes", &EnvCore::recordEpisodes, py::arg("folder"), py::arg("every"),
             py::arg("contacts"))
        .def("_stop_recording", &EnvCore::stopRecording)
        .def_property_readonly("_recorded_files", &EnvCore::recordedFiles)
        .def_property_readonly("_recorded_steps", &EnvCore::recordedSteps)
        .def("contacts", [](EnvCore& e) {
            if (!e.episode.hasStarted()) throw py::value_error("call reset() before contacts()");
            return contactRows(e.episode.world());
        })
        .def_property_readonly("_scene_text", &EnvCore::sceneText)
        .def_property_readonly("elapsed_steps", [](EnvCore& e) { return e.episode.steps(); })
        .def_property_readonly("_seedings", [](EnvCore& e) { return e.seedings; })
        .def_property_readonly("max_episode_steps",
                               [](EnvCore& e) { return e.episode.maxSteps(); });
}

}  // namespace orbilon
