#pragma once

#include <memory>
#include <vector>

#include <pybind11/pybind11.h>

#include <orbilon/scenario/Controller.h>
#include <orbilon/scenario/Lesion.h>

namespace orbilon {

// The lesion= and clamp= arguments and the inputs= of a network, read into
// the scenario layer's Lesion. Every failure is a ValueError.
namespace lesions {

// None, "eyes,touch,12" or a sequence of names and indices: the inputs in the
// order named (a name stands for all of its inputs). None gives none.
std::vector<int> inputsFrom(pybind11::handle value, const char* what);
// None, "3,5=0.5", a sequence of neuron indices (held at 0) or a dict
// {neuron: firing}.
std::vector<Lesion::Clamp> clampsFrom(pybind11::handle value);
Lesion lesionFrom(pybind11::handle lesion, pybind11::handle clamp);

bool given(pybind11::handle lesion, pybind11::handle clamp);
// Replaces the controller's lesion when either argument is given; a
// controller refuses a lesion that does not fit it and keeps its own.
void applyTo(Controller& controller, pybind11::handle lesion, pybind11::handle clamp);

template <class C>
std::unique_ptr<C> applied(std::unique_ptr<C> controller, pybind11::handle lesion, pybind11::handle clamp) {
    applyTo(*controller, lesion, clamp);
    return controller;
}

// {"inputs": tuple of held inputs, "clamp": {neuron: firing}}.
pybind11::dict describe(const Lesion& lesion);

}  // namespace lesions

}  // namespace orbilon
