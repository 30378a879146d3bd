/*
 * Turns a Python controller argument into a C++ controller that the caller owns, and registers the
 * common controller base class with its input and output counts.
 */
#include <memory>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "PythonController.h"
#include "WorldHandle.h"
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/LinearController.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace py = pybind11;

std::unique_ptr<Controller> controllerFrom(py::handle controller, std::uint32_t seed) {
    if (controller.is_none())
        return std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seed);
    // Tested before the callable case: a LinearController has __call__ and would otherwise be
    // wrapped as a Python function and called through the interpreter. The clone leaves the
    // caller's object unshared.
    if (py::isinstance<LinearController>(controller))
        return controller.cast<const LinearController&>().clone();
    if (PyCallable_Check(controller.ptr()))
        return std::make_unique<PythonController>(py::reinterpret_borrow<py::object>(controller),
                                                  Agent::inputCount, Agent::outputCount);
    throw py::value_error(
        "controller must be None, a LinearController or a callable f(inputs) -> 5 outputs, got " +
        std::string(py::str(py::type::of(controller).attr("__name__"))));
}

void bindControllers(py::module_& m) {
    // Must run before bindLinearController, which names Controller as its base.
    py::class_<Controller>(m, "Controller", "A controller that runs in C++.");
    m.attr("INPUT_COUNT") = Agent::inputCount;
    m.attr("OUTPUT_COUNT") = Agent::outputCount;
}

}  // namespace orbilon
