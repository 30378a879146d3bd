/*
 * Gives Python what controllers decided by a vector of numbers have in common: reading the genome
 * with its names and bounds, making changed copies, and saving or loading files. with_parameters
 * and with_lesion leave the controller they are called on alone and return a new one. Values from
 * Python go through the helpers of checks and lesions before they reach a controller. pybind11
 * needs the Controller base registered before bindParametricController runs, and this class before
 * its subclasses.
 */
#include <memory>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "Bindings.h"
#include "Checks.h"
#include "LesionArguments.h"
#include <orbilon/scenario/ParametricController.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// Copies the values into a new one-dimensional array, so later writes from Python do not reach the
// controller. An empty vector gives an array of length 0.
py::array_t<double> arrayOf(const std::vector<double>& values) {
    py::array_t<double> result(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), result.mutable_data());
    return result;
}

}  // namespace

void bindParametricController(py::module_& m) {
    py::class_<ParametricController, Controller>(m, "ParametricController", R"doc(
A controller decided by a vector of numbers (its genome) within an
architecture that stays fixed: LinearController and CtrnnController. Every
position of the vector has a name and bounds, and a vector within the bounds
always builds a controller. A controller also carries a lesion (inputs held at
0, neurons' firing clamped), kept by with_parameters, copies and pickles.)doc")
        .def_property_readonly("kind", &ParametricController::kind,
                               "The first word of its controller file.")
        .def_property_readonly("parameter_count", &ParametricController::parameterCount)
        .def_property_readonly(
            "parameters", [](const ParametricController& c) { return arrayOf(c.parameters()); },
            "The genome, float64 (parameter_count,).")
        .def_property_readonly(
            "parameter_names",
            [](const ParametricController& c) {
                std::vector<std::string> names;
                // Index order is kept here and in parameter_bounds, so entry i of the names, the
                // genome and both bounds speaks of the same position.
                for (std::size_t i = 0; i < c.parameterCount(); ++i) names.push_back(c.parameterName(i));
                return names;
            },
            "What each position of the genome means, e.g. \"weight[3][5]\".")
        .def_property_readonly(
            "parameter_bounds",
            [](const ParametricController& c) {
                std::vector<double> lower, upper;
                for (std::size_t i = 0; i < c.parameterCount(); ++i) {
                    lower.push_back(c.lowerBound(i));
                    upper.push_back(c.upperBound(i));
                }
                return py::make_tuple(arrayOf(lower), arrayOf(upper));
            },
            "(lower, upper), float64 arrays; -inf and inf where unbounded.")
        .def(
            "with_parameters",
            [](const ParametricController& c, py::handle values) {
                // The length asked for is this controller's own, so a genome of another
                // architecture is refused here unless the two lengths happen to match.
                auto v = checks::doubles(values, {c.parameterCount()}, "parameters");
                return c.withParameters(std::vector<double>(v.data(), v.data() + v.size()));
            },
            py::arg("parameters"),
            "The same architecture and lesion with this genome, in a fresh state. ValueError for "
            "the wrong size, a value that is not finite or one outside its bounds.")
        .def_property_readonly(
            "lesion", [](const ParametricController& c) { return lesions::describe(c.lesion()); },
            "{\"inputs\": tuple of inputs held at 0, \"clamp\": {neuron: firing}}.")
        .def(
            "with_lesion",
            [](const ParametricController& c, py::handle lesion, py::handle clamp) {
                // The lesion goes on a copy, so if lesionFrom or setLesion throws, the copy is
                // dropped and the original keeps its lesion and state.
                auto copy = c.copy();
                // Made from the two arguments alone, not merged with c.lesion(): to add one input
                // to a lesion, the caller has to pass the earlier ones again.
                const Lesion chosen = lesions::lesionFrom(lesion, clamp);
                try {
                    // lesionFrom sees only the Python arguments, so an objection that depends on
                    // this controller can arise only here. It reaches Python as a ValueError with
                    // the same text.
                    copy->setLesion(chosen);
                } catch (const std::invalid_argument& e) {
                    throw py::value_error(e.what());
                }
                return copy;
            },
            py::arg("lesion") = py::none(), py::arg("clamp") = py::none(),
            "A copy in a fresh state with this lesion instead of its own (none when both are None).")
        .def(
            "save", [](const ParametricController& c, py::handle path) { c.save(checks::path(path)); },
            py::arg("path"),
            "Writes the controller file that `orbilon --controller` reads; each number reads "
            "back as the same double. The lesion is not part of the file.");

    // For callers that do not know the kind beforehand; LinearController.load is the stricter way.
    m.def(
        "load_controller",
        [](py::handle path) { return ParametricController::load(checks::path(path)); }, py::arg("path"),
        "Reads a controller file of any kind (linear or ctrnn, told by its first line). "
        "ValueError names the file and line.");
}

}  // namespace orbilon
