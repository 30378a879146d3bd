/*
 * Exposes the linear controller to Python: building it from arrays, reading its weights and bias,
 * calling it on one input vector, saving, loading and pickling. Weights and bias are flat
 * sequences on the C++ side and NumPy arrays on the Python side, so most of the code copies
 * between the two in the same element order.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Checks.h"
#include <orbilon/scenario/LinearController.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// Used as the Python constructor. Both arrays go through the shape check before anything is
// copied, as the copies take their lengths from the fixed-size C++ containers and not from the
// arrays.
std::unique_ptr<LinearController> linearFrom(py::handle weights, py::handle bias) {
    auto w = checks::doubles(weights, {LinearController::outputSize, LinearController::inputSize},
                             "weights");
    auto b = checks::doubles(bias, {LinearController::outputSize}, "bias");
    LinearController::Weights wv{};
    LinearController::Bias bv{};
    std::copy(w.data(), w.data() + wv.size(), wv.begin());
    std::copy(b.data(), b.data() + bv.size(), bv.begin());
    return std::make_unique<LinearController>(wv, bv);
}

}  // namespace

// Controller must already be registered, since it is named here as the base; that base also lets
// functions taking any Controller accept this class.
void bindLinearController(py::module_& m) {
    py::class_<LinearController, Controller>(m, "LinearController", R"doc(
outputs = clip(weights @ inputs + bias, 0, 1), computed in C++ with no Python
call per step: each output is summed in double precision, input by input in
index order, then the bias is added; a NaN sum gives 0. weights: (5, 35),
bias: (5,), finite numbers.)doc")
        .def(py::init(&linearFrom), py::arg("weights"), py::arg("bias"))
        .def_property_readonly("weights",
                               [](const LinearController& c) {
                                   // A new array in row-major order, one row per output. With 35
                                   // inputs, the weight of output 1 for input 2 is flat entry 1 *
                                   // 35 + 2 = 37. Being a copy, it can be changed in Python
                                   // without touching the controller.
                                   py::array_t<double> w({LinearController::outputSize,
                                                          LinearController::inputSize});
                                   std::copy(c.weights().begin(), c.weights().end(),
                                             w.mutable_data());
                                   return w;
                               })
        .def_property_readonly("bias",
                               [](const LinearController& c) {
                                   py::array_t<double> b(LinearController::outputSize);
                                   std::copy(c.bias().begin(), c.bias().end(), b.mutable_data());
                                   return b;
                               })
        .def(
            "__call__",
            [](LinearController& c, py::handle inputs) {
                auto in = checks::doubles(inputs, {LinearController::inputSize}, "inputs");
                // The agent hands its inputs over in single precision.
                for (int j = 0; j < LinearController::inputSize; ++j)
                    c.inputs[static_cast<std::size_t>(j)] = static_cast<float>(in.data()[j]);
                // Reads the inputs member and leaves the result in outputs, so a call overwrites
                // what an earlier call on the same object left there.
                c.compute();
                // The result is copied out, so the next call does not change an array already
                // returned.
                py::array_t<float> out(LinearController::outputSize);
                std::copy(c.outputs.begin(), c.outputs.end(), out.mutable_data());
                return out;
            },
            py::arg("inputs"), "The 5 outputs for 35 inputs (float32).")
        .def(
            "save", [](const LinearController& c, const std::string& path) { c.save(path); },
            py::arg("path"), "Writes the controller file that `orbilon --controller` reads.")
        .def_static(
            "load", [](const std::string& path) { return LinearController::load(path); },
            py::arg("path"), "Reads a controller file; ValueError names the file and line.")
        .def(py::pickle(
            [](const LinearController& c) {
                // Two flat lists, weights first. Python floats are doubles, so the values survive
                // pickling without rounding.
                return py::make_tuple(py::cast(std::vector<double>(c.weights().begin(), c.weights().end())),
                                      py::cast(std::vector<double>(c.bias().begin(), c.bias().end())));
            },
            [](py::tuple t) {
                // Read in the order in which the function above packs them.
                auto w = t[0].cast<std::vector<double>>();
                auto b = t[1].cast<std::vector<double>>();
                LinearController::Weights wv{};
                LinearController::Bias bv{};
                std::copy(w.begin(), w.end(), wv.begin());
                std::copy(b.begin(), b.end(), bv.begin());
                return std::make_unique<LinearController>(wv, bv);
            }));
}

}  // namespace orbilon
