/*
 * Records the steps of a world into a file and turns recordings back into pictures. A
 * WorldRecorder registers itself as the listener of a WorldHandle and passes each stepped() call
 * to its Recorder. RecordedPictures goes the other way, from a RecordingReader through a
 * RecordedScene to a CairoPicture. Both directions meet the same RecordingError, which becomes an
 * OSError when writing and a ValueError when reading. A world has one listener at a time, so a
 * second recorder is refused until the first is closed or destroyed.
 */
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
#include "ControllerText.h"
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

// The trailing decltype lets one wrapper serve work that returns a value and work that returns
// nothing, such as record(). Exceptions other than RecordingError pass unchanged, so a ValueError
// from an argument check inside the work stays one.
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

// Describes the run as it stands when the recorder is built: the scene is taken from the world at
// that moment, not from the file it may have been loaded from.
RunInfo runInfoOf(const WorldHandle& h, std::uint64_t seed, const std::string& task) {
    RunInfo info;
    info.scene = sceneText(WorldFrames::sceneOf(h.world()));
    info.seed = seed;
    info.task = task;
    info.orbilonVersion = ORBILON_VERSION;
    // Both lists grow in the same pass, so controllers[i] and lesions[i] belong to the same agent,
    // in the order of agentList().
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
    // The checks and the opening of the Recorder come before listen(this). A constructor that
    // throws runs no destructor, so an earlier registration would leave the world pointing at an
    // object that is gone.
    WorldRecorder(py::object worldObject, py::handle path, py::handle every, bool contacts, py::handle seed,
                  const std::string& task)
        : owner(std::move(worldObject)), handle(owner.cast<WorldHandle&>()) {
        handle.requireAtHand();
        if (handle.listening() != nullptr) throw py::value_error("this world is being recorded already");
        // Without a seed, 0 is what the run info holds and what controllerText gets for each
        // agent.
        const std::uint64_t walkSeed = seed.is_none() ? 0 : checks::count(seed, "seed");
        const std::string file = checks::path(path);
        const RecordingOptions options = optionsOf(every, contacts);
        recorder = writing([&] {
            return std::make_unique<Recorder>(file, handle.world(), runInfoOf(handle, walkSeed, task), options);
        });
        handle.listen(this);
    }

    ~WorldRecorder() override {
        // After close() another recorder may be listening to the same world; the test keeps this
        // destructor from disconnecting it.
        if (handle.listening() == this) handle.listen(nullptr);
    }

    void stepped() override {
        // A failed write leaves here as an OSError and travels up through the step that called it.
        writing([&] { recorder->record(); });
    }

    void close() {
        // Detaches before closing the file, so no later step reaches the recorder even if its
        // close() throws.
        if (handle.listening() == this) handle.listen(nullptr);
        writing([&] { recorder->close(); });
    }

    const Recorder& recording() const { return *recorder; }

private:
    // Keeps the Python world alive while handle refers to it. Members are built in this order and
    // destroyed in reverse: handle is read from owner, and recorder is gone before owner lets go
    // of the world. Moving owner further down would break both.
    py::object owner;
    WorldHandle& handle;
    std::unique_ptr<Recorder> recorder;
};

// Pictures of a recording's steps, drawn as the window drew them.
class RecordedPictures {
public:
    // Each member is built from the one before: the reader supplies the scene text and shape, and
    // the scene's world the picture size. The order of the declarations decides this, not the
    // order written here.
    RecordedPictures(py::handle path, double scale)
        : reader(reading([&] { return std::make_unique<RecordingReader>(checks::path(path)); })),
          scene(reading([&] {
              return std::make_unique<RecordedScene>(reader->info().scene, reader->shape(), reader->path());
          })),
          picture(pictureSize(scene->world(), scale, true), pictureSize(scene->world(), scale, false),
                  static_cast<float>(scale)) {}

    py::array_t<std::uint8_t> render(std::uint64_t index) {
        // The step buffer is a member, filled anew by each call. If read() throws, the scene is
        // left showing the earlier step and no array is made.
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
        // Rounded up: a box 4 units high at scale 33.3 comes to 133.2 pixels, so 134.
        const double pixels = std::ceil((across ? box.width : box.height) * scale);
        // The negated tests refuse NaN as well, and an infinite scale exceeds maxSide. This has to
        // precede the cast, which is undefined for values an int cannot hold.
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

py::dict checkRecording(py::handle path) {
    // The reader is opened inside reading(), so a file that is no recording raises a ValueError
    // and does not come back as an incomplete one.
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
    // The constructor arguments have no defaults, so the Python caller gives each of them, with
    // None for a missing seed. close() does not drop the Recorder, so the properties below still
    // have an object to ask afterwards.
    py::class_<WorldRecorder>(m, "_WorldRecorder")
        .def(py::init<py::object, py::handle, py::handle, bool, py::handle, const std::string&>(), py::arg("world"),
             py::arg("path"), py::arg("every"), py::arg("contacts"), py::arg("seed"), py::arg("task"))
        .def("close", &WorldRecorder::close)
        .def_property_readonly("steps", [](const WorldRecorder& r) { return r.recording().recordedSteps(); })
        .def_property_readonly("path", [](const WorldRecorder& r) { return r.recording().path(); })
        .def_property_readonly("partial_path", [](const WorldRecorder& r) { return r.recording().partialPath(); });
    py::class_<RecordedPictures>(m, "_RecordedPictures")
        .def(py::init<py::handle, double>(), py::arg("path"), py::arg("scale") = 100.0)
        .def("render", &RecordedPictures::render, py::arg("index"))
        .def("index_at", &RecordedPictures::indexAt, py::arg("time"))
        .def("__len__", &RecordedPictures::count);
    m.def("_check_recording", &checkRecording, py::arg("path"));
}

}  // namespace orbilon
