#include "PythonController.h"

#include <algorithm>

#include <pybind11/numpy.h>

#include "Checks.h"

namespace orbilon {

namespace py = pybind11;

PythonController::PythonController(py::object function, int inputCount_, int outputCount_)
    : Controller(inputCount_, outputCount_),
      callable(std::move(function)),
      checked(outputs.size()) {}

PythonController::~PythonController() {
    // Worlds may be destroyed on a thread that holds no interpreter lock.
    py::gil_scoped_acquire gil;
    callable = py::object();
}

void PythonController::compute() {
    py::array_t<float> in(static_cast<py::ssize_t>(inputs.size()));
    std::copy(inputs.begin(), inputs.end(), in.mutable_data());
    py::object result = callable(in);
    // The outputs change only once all of them have passed.
    checks::unitValues(result, checked.size(), "controller outputs", checked.data());
    std::copy(checked.begin(), checked.end(), outputs.begin());
}

}  // namespace orbilon
