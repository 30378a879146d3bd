#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <orbilon/scenario/Controller.h>
#include <orbilon/scenario/Lesion.h>

namespace orbilon {

// c(inputs) from Python: the 35 inputs reach the controller as the agent hands
// them over (in single precision, its lesion's inputs held at 0), and one
// step's outputs come back as float32 (5,). ValueError for inputs of another
// shape or not finite.
pybind11::array_t<float> callDirectly(Controller& controller, pybind11::handle inputs);

// A lesion as pickles hold it, (held inputs, ((neuron, firing), ...)), and
// back; a state of another shape is a ValueError, an item of the wrong type a
// pybind11::cast_error (see checks::unpickled).
pybind11::tuple lesionState(const Lesion& lesion);
Lesion lesionFromState(pybind11::handle state);

}  // namespace orbilon
