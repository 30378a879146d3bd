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
#include "LesionArguments.h"
#include "StateArrays.h"
#include "WorldHandle.h"
#include <orbilon/cairo/CairoPicture.h>
#include <orbilon/scenario/ParametricController.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// The window's picture: the 6 x 4 box at 100 pixels per world unit.
constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;
constexpr float pictureScale = 100.0f;

// The episode behind orbilon.Env, which adds the spaces in Python.
class EnvCore {
public:
    EnvCore(py::handle task, py::handle maxSteps, bool randomizeStart)
        : episode(taskFrom(task), stepLimitFrom(maxSteps), randomizeStart) {
        if (PyCallable_Check(task.ptr())) reward = py::reinterpret_borrow<py::object>(task);
    }

    py::tuple reset(py::handle seed) {
        seedWith(seed);
        episode.reset();
        return py::make_tuple(observation(), py::dict());
    }

    py::tuple step(py::handle actionValue) {
        if (!episode.hasStarted()) throw py::value_error("call reset() before step()");
        if (episode.truncated())
            throw py::value_error("the episode has ended (truncated after " +
                                  std::to_string(episode.steps()) +
                                  " steps): call reset() before step()");
        float action[Episode::actionSize];
        checks::unitValues(actionValue, Episode::actionSize, "action", action);
        double r = episode.step(action);
        py::array_t<float> obs = observation();
        if (reward) r = checks::finite(reward(py::cast(this), obs, actionValue), "reward");
        return py::make_tuple(obs, r, false, episode.truncated(), py::dict());
    }

    double rollout(py::handle controller, py::handle seed, py::handle lesion, py::handle clamp) {
        if (py::isinstance<ParametricController>(controller)) {
            // A copy: other threads may use the caller's controller meanwhile.
            std::unique_ptr<Controller> c = controller.cast<const ParametricController&>().copy();
            lesions::applyTo(*c, lesion, clamp);
            seedWith(seed);
            if (reward) return steppedInPython([&c](const float* obs) { return decide(*c, obs); });
            try {
                py::gil_scoped_release released;
                return episode.rollout(*c);
            } catch (const std::domain_error& e) {
                throw py::value_error(e.what());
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
        return steppedInPython([&shown, controller](const float* obs) {
            shown.receive(obs, Episode::observationSize);
            return controller(floats(shown.inputs.data(), shown.inputs.size()));
        });
    }

    py::array_t<float> observation() const {
        py::array_t<float> obs(Episode::observationSize);
        std::copy(episode.observation(), episode.observation() + Episode::observationSize,
                  obs.mutable_data());
        return obs;
    }

    py::dict state() {
        if (!episode.hasStarted()) throw py::value_error("call reset() before state()");
        std::vector<Agent*> agents{&episode.world().agent()};
        return stateOf(episode.world(), agents);
    }

    py::array_t<std::uint8_t> render() {
        if (!episode.hasStarted()) throw py::value_error("call reset() before render()");
        const CairoPicture picture(pictureWidth, pictureHeight, pictureScale);
        const std::vector<std::uint8_t> rgb = picture.renderRgb(episode.world());
        py::array_t<std::uint8_t> result({static_cast<py::ssize_t>(pictureHeight),
                                          static_cast<py::ssize_t>(pictureWidth),
                                          static_cast<py::ssize_t>(3)});
        std::copy(rgb.begin(), rgb.end(), result.mutable_data());
        return result;
    }

    Episode episode;
    py::object reward;
    // Times the episode's generator was seeded: Python tells from it whether a
    // refused call got that far.
    std::uint64_t seedings = 0;

private:
    void seedWith(py::handle seed) {
        if (seed.is_none()) return;
        episode.seed(seedFrom64(seed));
        ++seedings;
    }

    // reset(), then step(decide(observation)) until truncation.
    template <class Decide>
    double steppedInPython(Decide decide) {
        reset(py::none());
        double total = 0.0;
        while (!episode.truncated()) {
            py::tuple result = step(decide(episode.observation()));
            total += result[1].cast<double>();
        }
        return total;
    }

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

    static Episode::Task taskFrom(py::handle task) {
        if (PyCallable_Check(task.ptr())) return Episode::Task::none;
        if (py::isinstance<py::str>(task)) {
            const auto name = task.cast<std::string>();
            if (name == "forward") return Episode::Task::forward;
            if (name == "explore") return Episode::Task::explore;
        }
        throw py::value_error("task must be \"forward\", \"explore\" or a callable "
                              "reward(env, observation, action) -> float, got " +
                              std::string(py::repr(task)));
    }

    static std::uint64_t stepLimitFrom(py::handle n) {
        const py::object value = checks::wholeOrNull(n);
        if (!value || value < py::int_(1) || value > py::int_(UINT64_MAX))
            throw py::value_error("max_episode_steps must be an int of 1 or more, got " +
                                  std::string(py::repr(n)));
        return value.cast<std::uint64_t>();
    }

    // The generator's own seed; orbilon.Env reduces larger ones first.
    static std::uint64_t seedFrom64(py::handle seed) {
        const py::object value = checks::wholeOrNull(seed);
        if (!value || value < py::int_(0) || value > py::int_(UINT64_MAX))
            throw py::value_error("seed must be None or an int in [0, 2**64 - 1], got " +
                                  std::string(py::repr(seed)));
        return value.cast<std::uint64_t>();
    }
};

}  // namespace

void bindEnv(py::module_& m) {
    py::class_<EnvCore>(m, "_EnvCore")
        .def(py::init<py::handle, py::handle, bool>(), py::arg("task"),
             py::arg("max_episode_steps"), py::arg("randomize_start"))
        .def("reset", &EnvCore::reset, py::arg("seed") = py::none())
        .def("step", &EnvCore::step, py::arg("action"))
        .def("state", &EnvCore::state)
        .def("_render", &EnvCore::render)
        .def("rollout", &EnvCore::rollout, py::arg("controller"), py::arg("seed") = py::none(),
             py::arg("lesion") = py::none(), py::arg("clamp") = py::none())
        .def_property_readonly("elapsed_steps", [](EnvCore& e) { return e.episode.steps(); })
        .def_property_readonly("_seedings", [](EnvCore& e) { return e.seedings; })
        .def_property_readonly("max_episode_steps",
                               [](EnvCore& e) { return e.episode.maxSteps(); });
}

}  // namespace orbilon
