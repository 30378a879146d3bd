/*
 * Tries one cast after another on the controller's run-time type, so one that matches none of them
 * gets the last line's text.
 */
#include "ControllerText.h"

#include <sstream>

#include <pybind11/pybind11.h>

#include "PythonController.h"
#include <orbilon/recording/RunInfo.h>
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace py = pybind11;

std::string controllerText(const Controller& c, std::uint64_t seed) {
    if (const auto* p = dynamic_cast<const ParametricController*>(&c)) {
        std::ostringstream text;
        p->write(text);
        return text.str();
    }
    // A seed of 0 counts as not known; a seed of 7 gives what RunInfo::randomWalk(7) returns.
    if (dynamic_cast<const RandomWalkController*>(&c) != nullptr)
        return seed != 0 ? RunInfo::randomWalk(seed) : "random-walk, seed not told to the recording";
    if (const auto* f = dynamic_cast<const PythonController*>(&c)) {
        const py::object& function = f->function();
        // A callable without __qualname__, such as a functools.partial, is told by its repr.
        const py::object name = py::getattr(function, "__qualname__", py::none());
        return RunInfo::pythonFunction(name.is_none() ? std::string(py::repr(function)) : name.cast<std::string>());
    }
    return "actions from outside, not replayable";
}

}  // namespace orbilon
