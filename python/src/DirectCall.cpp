/*
 * Runs one step of a controller on a Python array, and takes a lesion apart into plain tuples and
 * puts it together again. The call goes through checked doubles, then floats, then the controller,
 * and changes whatever state the controller keeps between steps.
 */
#include "DirectCall.h"

#include <cmath>
#include <string>
#include <vector>

#include <pybind11/stl.h>

#include "Checks.h"
#include <orbilon/scenario/Agent.h>

namespace orbilon {

namespace py = pybind11;

py::array_t<float> callDirectly(Controller& controller, py::handle inputs) {
    auto in = checks::doubles(inputs, {std::size_t{Agent::inputCount}}, "inputs");
    float sensed[Agent::inputCount];
    for (int j = 0; j < Agent::inputCount; ++j) {
        const double x = in.data()[j];
        // Tested after narrowing: 1e39 is a finite double but becomes infinity as a float, so it
        // is refused too.
        if (!std::isfinite(static_cast<float>(x)))
            throw py::value_error("inputs must be finite single-precision numbers; input " +
                                  std::to_string(j) + " is " + std::to_string(x));
        sensed[j] = static_cast<float>(x);
    }
    controller.receive(sensed, Agent::inputCount);
    controller.compute();
    py::array_t<float> out(static_cast<py::ssize_t>(controller.outputs.size()));
    // A copy, so a later call's outputs do not change an array already handed to Python.
    std::copy(controller.outputs.begin(), controller.outputs.end(), out.mutable_data());
    return out;
}

py::tuple lesionState(const Lesion& lesion) {
    py::list clamps;
    for (const Lesion::Clamp& c : lesion.clamps()) clamps.append(py::make_tuple(c.neuron, c.firing));
    return py::make_tuple(py::tuple(py::cast(lesion.heldInputs())), py::tuple(clamps));
}

Lesion lesionFromState(py::handle state) {
    const py::tuple parts = checks::pickled(state, {2}, "lesion");
    Lesion lesion;
    // Rebuilt through the same calls that set up a new lesion, so their checks apply here too.
    for (int input : parts[0].cast<std::vector<int>>()) lesion.holdInput(input);
    for (py::handle c : parts[1].cast<py::tuple>()) {
        const py::tuple pair = checks::pickled(c, {2}, "clamp");
        lesion.clampNeuron(pair[0].cast<int>(), pair[1].cast<double>());
    }
    return lesion;
}

}  // namespace orbilon
