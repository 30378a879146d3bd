#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "Checks.h"
#include "PythonController.h"
#include "StepListener.h"
#include "WorldHandle.h"
#include <orbilon/cairo/CairoPicture.h>
#include <orbilon/recording/RecordedScene.h>
#include <orbilon/recording/Recorder.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RecordingReader.h>
#include <orbilon/recording/WorldFrames.h>
#include <orbilon/scenario/ExternalController.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// A file that cannot be written is an OSError, as for Python's own files; a
// file that cannot be read as a recording a ValueError.
[[noreturn]] void raiseOsError(const RecordingError& e) {
    PyErr_SetString(PyExc_OSError, e.what());
    throw py::error_already_set();
}

template <typename Work>
auto writing(Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const RecordingError& e) {
        raiseOsError(e);
    }
}

template <typename Work>
auto reading(Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const RecordingError& e) {
        throw py::value_error(e.what());
    }
}

std::string sceneText(const SceneFile& scene) {
    std::ostringstream text;
    scene.write(text);
    return text.str();
}

std::string controllerText(const Controller& c, std::uint64_t seed) {
    if (const auto* p = dynamic_cast<const ParametricController*>(&c)) {
        std::ostringstream text;
        p->write(text);
        return text.str();
    }
    if (dynamic_cast<const RandomWalkController*>(&c) != nullptr)
        return seed != 0 ? RunInfo::randomWalk(seed) : "random-walk, seed not told to the recording";
    if (const auto* f = dynamic_cast<const PythonController*>(&c)) {
        const py::object& function = f->function();
        const py::object name = py::getattr(function, "__qualname__", py::none());
        return RunInfo::pythonFunction(name.is_none() ? std::string(py::repr(function)) : name.cast<std::string>());
    }
    return "actions from outside, not replayable";
}

RunInfo runInfoOf(const WorldHandle& h, std::uint64_t seed, const std::string& task) {
    RunInfo info;
    info.scene = sceneText(WorldFrames::sceneOf(h.world()));
    info.seed = seed;
    info.task = task;
    info.orbilonVersion = ORBILON_VERSION;
    for (const Agent* a : h.agentList()) {
        info.controllers.push_back(controllerText(a->decisionMaker(), seed));
        info.lesions.push_back(a->decisionMaker().lesion().describe());
    }
    return info;
}

RecordingOptions optionsOf(py::handle every, bool contacts) {
    RecordingOptions options;
    options.every = checks::count(every, "every");
    if (options.every == 0) throw py::value_error("every must be 1 or more, got 0");
    options.contacts = contacts;
    return options;
}

// Records every step a Scene or World takes from Python, from attach() to
// close().
class WorldRecorder : public StepListener {
public:
    WorldRecorder(py::object worldObject, py::handle path, py::handle every, bool contacts, py::handle seed,
                  const std::string& task)
        : owner(std::move(worldObject)), handle(owner.cast<WorldHandle&>()) {
        handle.requireAtHand();
        if (handle.listening() != nullptr) throw py::value_error("this world is being recorded already");
        const std::uint64_t walkSeed = seed.is_none() ? 0 : checks::count(seed, "seed");
        const std::string file = checks::path(path);
        const RecordingOptions options = optionsOf(every, contacts);
        recorder = writing([&] {
            return std::make_unique<Recorder>(file, handle.world(), runInfoOf(handle, walkSeed, task), options);
        });
        handle.listen(this);
    }

    ~WorldRecorder() override {
        if (handle.listening() == this) handle.listen(nullptr);
    }

    void stepped() override {
        writing([&] { recorder->record(); });
    }

    void close() {
        if (handle.listening() == this) handle.listen(nullptr);
        writing([&] { recorder->close(); });
    }

    const Recorder& recording() const { return *recorder; }

private:
    py::object owner;
    WorldHandle& handle;
    std::unique_ptr<Recorder> recorder;
};

template <typename T>
std::vector<T> flat(py::handle value, std::size_t size, const char* what) {
    const auto array = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(value);
    if (!array || static_cast<std::size_t>(array.size()) != size)
        throw py::value_error(std::string(what) + " must hold " + std::to_string(size) + " numbers");
    return std::vector<T>(array.data(), array.data() + size);
}

// Records steps handed over as arrays, for runs whose world Python cannot
// reach (an Env's episodes).
class StepRecorder {
public:
    StepRecorder(py::handle path, py::handle bodyNames, py::handle neuronCounts, py::handle every,
                 const std::string& scene, py::handle controllers, py::handle lesions, py::handle seed,
                 const std::string& task) {
        for (py::handle name : bodyNames) shape.bodyNames.push_back(name.cast<std::string>());
        for (py::handle n : neuronCounts) shape.neuronCounts.push_back(checks::count(n, "a neuron count"));
        shape.agentCount = shape.neuronCounts.size();
        RunInfo info;
        info.scene = scene;
        for (py::handle c : controllers) info.controllers.push_back(c.cast<std::string>());
        for (py::handle l : lesions) info.lesions.push_back(l.cast<std::string>());
        info.seed = seed.is_none() ? 0 : checks::count(seed, "seed");
        info.task = task;
        info.orbilonVersion = ORBILON_VERSION;
        const std::string file = checks::path(path);
        const RecordingOptions options = optionsOf(every, false);
        recorder = writing([&] { return std::make_unique<Recorder>(file, shape, info, options); });
        shape.size(step);
    }

    void append(py::handle number, double time, py::handle poses, py::handle inputs, py::handle sensed,
                py::handle outputs, py::handle pushes, py::handle neuronStates, py::handle neuronFiring,
                double reward) {
        step.step = checks::count(number, "step");
        step.time = time;
        step.poses = flat<double>(poses, step.poses.size(), "poses");
        step.inputs = flat<float>(inputs, step.inputs.size(), "inputs");
        step.sensed = flat<float>(sensed, step.sensed.size(), "sensed");
        step.outputs = flat<float>(outputs, step.outputs.size(), "outputs");
        step.pushes = flat<double>(pushes, step.pushes.size(), "pushes");
        step.neuronStates = flat<double>(neuronStates, step.neuronStates.size(), "neuron_states");
        step.neuronFiring = flat<double>(neuronFiring, step.neuronFiring.size(), "neuron_firing");
        step.reward = reward;
        writing([&] { recorder->append(step); });
    }

    void close() {
        writing([&] { recorder->close(); });
    }

    const Recorder& recording() const { return *recorder; }

private:
    RecordingShape shape;
    RecordedStep step;
    std::unique_ptr<Recorder> recorder;
};

// Pictures of a recording's steps, drawn as the window drew them.
class RecordedPictures {
public:
    RecordedPictures(py::handle path, double scale)
        : reader(reading([&] { return std::make_unique<RecordingReader>(checks::path(path)); })),
          scene(reading([&] {
              return std::make_unique<RecordedScene>(reader->info().scene, reader->shape(), reader->path());
          })),
          picture(pictureSize(scene->world(), scale, true), pictureSize(scene->world(), scale, false),
                  static_cast<float>(scale)) {}

    py::array_t<std::uint8_t> render(std::uint64_t index) {
        reading([&] { reader->read(index, step); });
        scene->show(step);
        const std::vector<std::uint8_t> rgb = picture.renderRgb(scene->world());
        py::array_t<std::uint8_t> result({static_cast<py::ssize_t>(picture.height()),
                                          static_cast<py::ssize_t>(picture.width()), static_cast<py::ssize_t>(3)});
        std::copy(rgb.begin(), rgb.end(), result.mutable_data());
        return result;
    }

    std::uint64_t count() const { return reader->stepCount(); }
    std::uint64_t indexAt(double t) const { return reader->indexAtOrBefore(t); }

private:
    // The box's walls lie at its width and height.
    static int pictureSize(const World& world, double scale, bool across) {
        const SceneFile box = WorldFrames::sceneOf(world);
        const double pixels = std::ceil((across ? box.width : box.height) * scale);
        if (!(scale > 0.0) || !(pixels >= 1.0) || pixels > CairoPicture::maxSide)
            throw py::value_error("scale must be positive and give a picture of at most " +
                                  std::to_string(CairoPicture::maxSide) + " pixels a side");
        return static_cast<int>(pixels);
    }

    std::unique_ptr<RecordingReader> reader;
    std::unique_ptr<RecordedScene> scene;
    CairoPicture picture;
    RecordedStep step;
};

// The program's scene with its bodies moved: an episode's start as a scene
// file's text. Rows as state(): the agent's discs, the six discs, the capsule.
std::string programSceneAt(py::handle positions, py::handle angles, py::handle agentPosition, double agentAngle) {
    SceneFile scene = OrbilonWorld::scene();
    const std::size_t rows = 2 + scene.discs.size() + scene.capsules.size();
    const std::vector<double> p = flat<double>(positions, rows * 2, "positions");
    const std::vector<double> a = flat<double>(angles, rows, "angles");
    const std::vector<double> agent = flat<double>(agentPosition, 2, "agent_position");
    scene.agents.front() = {agent[0], agent[1], agentAngle};
    for (std::size_t i = 0; i < scene.discs.size(); ++i) {
        scene.discs[i].x = p[2 * (2 + i)];
        scene.discs[i].y = p[2 * (2 + i) + 1];
    }
    const std::size_t c = 2 + scene.discs.size();
    scene.capsules.front().x = p[2 * c];
    scene.capsules.front().y = p[2 * c + 1];
    scene.capsules.front().angle = a[c];
    return sceneText(scene);
}

py::dict checkRecording(py::handle path) {
    return reading([&] {
        const RecordingReader reader(checks::path(path));
        py::dict result;
        result["steps"] = reader.stepCount();
        result["complete"] = reader.complete();
        return result;
    });
}

}  // namespace

void bindRecording(py::module_& m) {
    py::class_<WorldRecorder>(m, "_WorldRecorder")
        .def(py::init<py::object, py::handle, py::handle, bool, py::handle, const std::string&>(), py::arg("world"),
             py::arg("path"), py::arg("every"), py::arg("contacts"), py::arg("seed"), py::arg("task"))
        .def("close", &WorldRecorder::close)
        .def_property_readonly("steps", [](const WorldRecorder& r) { return r.recording().recordedSteps(); })
        .def_property_readonly("path", [](const WorldRecorder& r) { return r.recording().path(); })
        .def_property_readonly("partial_path", [](const WorldRecorder& r) { return r.recording().partialPath(); });
    py::class_<StepRecorder>(m, "_StepRecorder")
        .def(py::init<py::handle, py::handle, py::handle, py::handle, const std::string&, py::handle, py::handle,
                      py::handle, const std::string&>(),
             py::arg("path"), py::arg("body_names"), py::arg("neuron_counts"), py::arg("every"), py::arg("scene"),
             py::arg("controllers"), py::arg("lesions"), py::arg("seed"), py::arg("task"))
        .def("append", &StepRecorder::append, py::arg("step"), py::arg("time"), py::arg("poses"), py::arg("inputs"),
             py::arg("sensed"), py::arg("outputs"), py::arg("pushes"), py::arg("neuron_states"),
             py::arg("neuron_firing"), py::arg("reward"))
        .def("close", &StepRecorder::close)
        .def_property_readonly("steps", [](const StepRecorder& r) { return r.recording().recordedSteps(); })
        .def_property_readonly("path", [](const StepRecorder& r) { return r.recording().path(); })
        .def_property_readonly("partial_path", [](const StepRecorder& r) { return r.recording().partialPath(); });
    py::class_<RecordedPictures>(m, "_RecordedPictures")
        .def(py::init<py::handle, double>(), py::arg("path"), py::arg("scale") = 100.0)
        .def("render", &RecordedPictures::render, py::arg("index"))
        .def("index_at", &RecordedPictures::indexAt, py::arg("time"))
        .def("__len__", &RecordedPictures::count);
    m.def("_check_recording", &checkRecording, py::arg("path"));
    m.def("_program_scene_at", &programSceneAt, py::arg("positions"), py::arg("angles"), py::arg("agent_position"),
          py::arg("agent_angle"));
}

}  // namespace orbilon
