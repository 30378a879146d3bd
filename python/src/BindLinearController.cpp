/*
 * Exposes LinearController to Python: building one from weight and bias arrays, from a single
 * genome vector, from a file or from a pickle, and reading its arrays back. Numbers from Python
 * are checked and then copied, so a controller shares no memory with the arrays it came from.
 * fromParameters serves both the genome constructor and unpickling, and a lesion is put on once
 * the controller exists. pybind11 needs the base class registered first, so
 * bindParametricController has to run before bindLinearController.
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
#include "DirectCall.h"
#include "LesionArguments.h"
#include <orbilon/scenario/LinearController.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// Turns two Python array arguments into a controller. checks::doubles is given the expected
// shapes, 5 by 35 and 5, and the numbers are then copied into the fixed-size containers that the
// constructor takes.
std::unique_ptr<LinearController> linearFrom(py::handle weights, py::handle bias) {
    auto w = checks::doubles(weights, {LinearController::outputSize, LinearController::inputSize},
                             "weights");
    auto b = checks::doubles(bias, {LinearController::outputSize}, "bias");
    LinearController::Weights wv{};
    LinearController::Bias bv{};
    // The count comes from the destination, so the shape asked for above and the size of Weights
    // must agree: 5 rows of 35 are 175 numbers. Changing one without the other would read past the
    // array or leave zeros behind.
    std::copy(w.data(), w.data() + wv.size(), wv.begin());
    std::copy(b.data(), b.data() + bv.size(), bv.begin());
    return std::make_unique<LinearController>(wv, bv);
}

// Builds from a genome by way of a zero-filled controller, whose only role is to give
// withParameters an architecture. What each genome position means thus stays decided there.
std::unique_ptr<LinearController> fromParameters(const std::vector<double>& parameters) {
    const LinearController blank(LinearController::Weights{}, LinearController::Bias{});
    std::unique_ptr<ParametricController> built = blank.withParameters(parameters);
    // The cast has no run-time check: it rests on withParameters returning an object of the same
    // class as blank. release() passes ownership straight on, so a single owner deletes the
    // object.
    return std::unique_ptr<LinearController>(static_cast<LinearController*>(built.release()));
}

}  // namespace

void bindLinearController(py::module_& m) {
    py::class_<LinearController, ParametricController>(m, "LinearController", R"doc(
outputs = clip(weights @ inputs + bias, 0, 1), computed in C++ with no Python
call per step: each output is summed in double precision, input by input in
index order, then the bias is added; a NaN sum gives 0. weights: (5, 35),
bias: (5,), finite numbers. lesion: inputs held at 0 (None, "eyes,touch,12" or
a sequence of names and indices); a linear controller has no neurons to clamp.
Its genome: the 175 weights row by row, then the 5 biases; all unbounded.)doc")
        .def(py::init([](py::handle weights, py::handle bias, py::handle lesion, py::handle clamp) {
                 return lesions::applied(linearFrom(weights, bias), lesion, clamp);
             }),
             py::arg("weights"), py::arg("bias"), py::kw_only(), py::arg("lesion") = py::none(),
             py::arg("clamp") = py::none())
        .def_static(
            "from_parameters",
            [](py::handle parameters, py::handle lesion, py::handle clamp) {
                // 5 * (35 + 1) = 180, as each output has 35 weights and one bias.
                auto v = checks::doubles(parameters, {LinearController::outputSize * (LinearController::inputSize + 1)},
                                         "parameters");
                return lesions::applied(fromParameters(std::vector<double>(v.data(), v.data() + v.size())), lesion,
                                clamp);
            },
            py::arg("parameters"), py::kw_only(), py::arg("lesion") = py::none(),
            py::arg("clamp") = py::none(), "A controller from its genome of 180 numbers.")
        .def_property_readonly("weights",
                               [](const LinearController& c) {
                                   // A new array on each read, so writing to it from Python leaves
                                   // the controller as it was.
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
        .def("__call__", &callDirectly, py::arg("inputs"),
             "The 5 outputs (float32) for 35 inputs, its lesion's inputs held at 0.")
        .def_static(
            "load", [](py::handle path) {
                return LinearController::load(checks::path(path));
            },
            py::arg("path"),
            "Reads a linear controller file (a file of another kind is refused); ValueError "
            "names the file and line.")
        .def(py::pickle(
            [](const LinearController& c) -> py::object {
                // The second item has to remain a tuple, because unpickling recognises this format
                // by it.
                return py::make_tuple(py::cast(c.parameters()), lesionState(c.lesion()));
            },
            [](py::object state) {
                return checks::unpickled(state, {2}, "LinearController", [](py::tuple t) {
                    std::unique_ptr<LinearController> c;
                    // Both formats hold two items, so the length cannot tell them apart; the type
                    // of the second item does.
                    if (py::isinstance<py::tuple>(t[1])) {
                        c = fromParameters(t[0].cast<std::vector<double>>());
                        c->setLesion(lesionFromState(t[1]));
                    } else {
                        // Pickled before genomes: (weights, bias).
                        auto w = t[0].cast<std::vector<double>>();
                        auto b = t[1].cast<std::vector<double>>();
                        // Weights and then biases is the genome's own order, so 175 values
                        // followed by 5 give the 180 of a genome. No lesion is set, since this
                        // older state holds none.
                        w.insert(w.end(), b.begin(), b.end());
                        c = fromParameters(w);
                    }
                    return c;
                });
            }));
}

}  // namespace orbilon
