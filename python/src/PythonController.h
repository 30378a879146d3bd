#pragma once

#include <vector>

#include <pybind11/pybind11.h>

#include <orbilon/scenario/Controller.h>

namespace orbilon {

// A controller written in Python: f(inputs) -> outputs, called in the agent's
// control phase with a fresh float32 array of the inputs. Outputs that are
// not `outputCount` values in [0, 1] raise ValueError, and whatever f raises
// leaves compute() as a C++ exception; the caller restores the world.
class PythonController : public Controller {
public:
    PythonController(pybind11::object function, int inputCount, int outputCount);
    ~PythonController() override;

    void compute() override;

    const pybind11::object& function() const { return callable; }

private:
    pybind11::object callable;
    std::vector<float> checked;
};

}  // namespace orbilon
