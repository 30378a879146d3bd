/*
 * Registers Controller with Python as a bare base type and publishes the agent's input and output
 * counts as module constants.
 */
#include <pybind11/pybind11.h>

#include "Bindings.h"
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/Controller.h>

namespace orbilon {

namespace py = pybind11;

void bindControllers(py::module_& m) {
    py::class_<Controller>(m, "Controller", "A controller that runs in C++.");
    m.attr("INPUT_COUNT") = Agent::inputCount;
    m.attr("OUTPUT_COUNT") = Agent::outputCount;
}

}  // namespace orbilon
