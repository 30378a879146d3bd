/*
 * Exposes CtrnnController to Python, turning Python arguments into an Architecture plus its
 * numbers, and network values back into new NumPy arrays. Both ways of building a network settle
 * the Architecture first, because the neuron count and chosen inputs fix how many numbers must
 * follow, and then pass the network on for its lesion. The property getters read the live object
 * and copy, so writing into a returned array does not change the network. Pickling goes through
 * the same flat parameter list as from_parameters.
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
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/CtrnnController.h>

namespace orbilon {

namespace py = pybind11;

namespace {

using Architecture = CtrnnController::Architecture;

// Surfaces in Python as ValueError. Being noreturn, it can stand as the last word of a failed
// check.
[[noreturn]] void fail(const std::string& message) { throw py::value_error(message); }

// Both bounds must be zero or more: the cast to std::uint64_t would turn -1 into 2**64 - 1.
int countFrom(py::handle value, const char* what, int low, int high) {
    return static_cast<int>(checks::count(value, what, static_cast<std::uint64_t>(low),
                                          static_cast<std::uint64_t>(high)));
}

// Reads size() elements straight on from data(), so the array must be contiguous in row order. A
// (2, 3) matrix comes out as its first row's three numbers followed by its second row's three.
std::vector<double> copied(const py::array_t<double>& a) {
    return std::vector<double>(a.data(), a.data() + a.size());
}

// Shared by the constructor and from_parameters. The caller has already checked that neurons is in
// range, since it is cast to an unsigned size here for the shape of initial_state.
Architecture architectureFrom(int neurons, py::handle inputs, py::handle substeps, py::handle symmetric,
                              py::handle initialState) {
    Architecture a;
    a.neurons = neurons;
    // The string "all" skips the parsing and leaves a.inputs empty, which selectionSize counts as
    // the full set. Everything else, None included, goes through lesions::inputsFrom.
    if (!(py::isinstance<py::str>(inputs) && inputs.cast<std::string>() == "all")) {
        a.inputs = lesions::inputsFrom(inputs, "inputs");
        // Sorting makes the column order independent of how the caller listed the inputs: [30, 5]
        // becomes 5, 30, so column 0 of sensor_weights belongs to input 5 and column 1 to input
        // 30.
        std::sort(a.inputs.begin(), a.inputs.end());
    }
    a.substeps = countFrom(substeps, "substeps", 1, CtrnnController::maxSubsteps);
    // Takes an object of any type by its Python truth value. The call gives -1 when the object's
    // own __bool__ raises; that exception is passed on, as -1 must not be read as true or false.
    const int truth = PyObject_IsTrue(symmetric.ptr());
    if (truth < 0) throw py::error_already_set();
    a.symmetric = truth == 1;
    // None leaves initialState empty, the form that the initial_state getter spells out as zeros.
    // A given state needs exactly one number per neuron.
    if (!initialState.is_none()) {
        const std::size_t n = static_cast<std::size_t>(neurons);
        a.initialState = copied(checks::doubles(initialState, {n}, "initial_state"));
    }
    return a;
}

// The M in the (N, M) shape of sensor_weights. An empty selection stands for all inputs, so it
// must not be counted as 0 columns.
std::size_t selectionSize(const Architecture& a) {
    return a.inputs.empty() ? std::size_t{Agent::inputCount} : a.inputs.size();
}

// The length of tau sets N, the selected inputs set M, and the other arrays are checked against
// these two. With 4 neurons and 3 chosen inputs, sensor_weights must be (4, 3), weights (4, 4),
// and output_weights has 4 columns.
std::unique_ptr<CtrnnController> networkFrom(py::handle tau, py::handle bias, py::handle gain,
                                             py::handle sensorWeights, py::handle weights,
                                             py::handle outputWeights, py::handle outputBias,
                                             py::handle inputs, py::handle substeps, py::handle symmetric,
                                             py::handle initialState) {
    const std::vector<double> tauValues = checks::doubleVector(tau, "tau");
    const std::size_t n = tauValues.size();
    // Checked before n is narrowed to int below, so a very long tau is refused instead of wrapping
    // to some other neuron count.
    if (n < 1 || n > CtrnnController::maxNeurons)
        fail("tau must hold one number per neuron, 1 to " + std::to_string(CtrnnController::maxNeurons) +
             " of them, got " + std::to_string(n));
    const Architecture a = architectureFrom(static_cast<int>(n), inputs, substeps, symmetric, initialState);
    const std::size_t m = selectionSize(a);
    const std::size_t outputs = CtrnnController::outputSize;
    CtrnnController::Weights w;
    w.tau = tauValues;
    w.bias = copied(checks::doubles(bias, {n}, "bias"));
    w.gain = copied(checks::doubles(gain, {n}, "gain"));
    w.sensorWeights = copied(checks::doubles(sensorWeights, {n, m}, "sensor_weights"));
    w.weights = copied(checks::doubles(weights, {n, n}, "weights"));
    w.outputWeights = copied(checks::doubles(outputWeights, {outputs, n}, "output_weights"));
    w.outputBias = copied(checks::doubles(outputBias, {outputs}, "output_bias"));
    return std::make_unique<CtrnnController>(a, w);
}

// The array owns its memory, so it stays valid and keeps its values after the network steps on or
// is destroyed.
py::array_t<double> vectorOf(const double* values, std::size_t count) {
    py::array_t<double> result(static_cast<py::ssize_t>(count));
    std::copy(values, values + count, result.mutable_data());
    return result;
}

py::array_t<double> vectorOf(const std::vector<double>& values) { return vectorOf(values.data(), values.size()); }

// The column count follows from the length, so rows must be nonzero and divide it: 12 values in 4
// rows give 3 columns. Values are expected row by row, the layout that copied() produces.
py::array_t<double> matrixOf(const std::vector<double>& values, std::size_t rows) {
    const std::size_t columns = values.size() / rows;
    py::array_t<double> result({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(columns)});
    std::copy(values.begin(), values.end(), result.mutable_data());
    return result;
}

}  // namespace

// ParametricController must be registered with pybind11 before this runs, or declaring the class
// with that base fails at import. The base is also what lets EnvCore::rollout recognise a network
// and run it in C++.
void bindCtrnnController(py::module_& m) {
    using C = CtrnnController;
    py::class_<C, ParametricController>(m, "CtrnnController", R"doc(
A continuous-time recurrent neural network, run in C++: N neurons whose states
carry memory from step to step, integrated with Euler steps of 0.02 s / substeps.
Each world step, with x the selected inputs widened to double:

  I_i = sum over m of sensor_weights[i, m] * x[m]
  substeps times, h = 0.02 / substeps:
    f_j = 1 / (1 + exp(-(gain_j * (y_j + bias_j))))     (clamped: its value)
    y_i += (h / tau_i) * ((sum over j of weights[i, j] * f_j + I_i) - y_i)
  outputs[o] = float32(1 / (1 + exp(-(output_weights[o] @ f + output_bias[o]))))

Every sum starts at 0 and adds its terms in ascending index order.

tau, bias, gain: (N,), tau in seconds, at least the Euler step; sensor_weights
(N, M), weights (N, N) to neuron i from neuron j, output_weights (5, N),
output_bias (5,). inputs: None or "all" (all 35), or names and indices as
"eyes,push,30" or ["eyes", 30]: the columns of sensor_weights follow the
chosen inputs in ascending order (see `inputs`). symmetric: neuron i + N/2 is
neuron i's mirror image; the numbers must be mirror images and the inputs
closed under mirroring. initial_state: the states at the start (None: 0).
lesion / clamp: the lesion it carries (see the package documentation).

c(inputs) runs one world step and returns the 5 outputs; the state carries on
to the next call. reset() puts the initial state back.)doc")
        .def(py::init([](py::handle tau, py::handle bias, py::handle gain, py::handle sensorWeights,
                         py::handle weights, py::handle outputWeights, py::handle outputBias, py::handle inputs,
                         py::handle substeps, py::handle symmetric, py::handle initialState, py::handle lesion,
                         py::handle clamp) {
                 // The network is complete before lesions::applied looks at lesion and clamp, so a
                 // wrongly shaped array is reported ahead of a bad lesion.
                 return lesions::applied(networkFrom(tau, bias, gain, sensorWeights, weights, outputWeights, outputBias,
                                             inputs, substeps, symmetric, initialState),
                                 lesion, clamp);
             }),
             py::arg("tau"), py::arg("bias"), py::arg("gain"), py::arg("sensor_weights"), py::arg("weights"),
             py::arg("output_weights"), py::arg("output_bias"), py::arg("inputs") = py::none(),
             py::arg("substeps") = 1, py::arg("symmetric") = false, py::arg("initial_state") = py::none(),
             py::kw_only(), py::arg("lesion") = py::none(), py::arg("clamp") = py::none())
        .def_static(
            "from_parameters",
            [](py::handle parameters, py::handle neurons, py::handle inputs, py::handle substeps,
               py::handle symmetric, py::handle initialState, py::handle lesion, py::handle clamp) {
                // N has to be given here because the genome is one flat list whose cutting points
                // depend on it. Without symmetry, 2 neurons reading all 35 inputs need 2 + 2 + 2 +
                // 70 + 4 + 10 + 5 = 95 numbers.
                const int n = countFrom(neurons, "neurons", 1, C::maxNeurons);
                const Architecture a = architectureFrom(n, inputs, substeps, symmetric, initialState);
                return lesions::applied(C::fromParameters(a, checks::doubleVector(parameters, "parameters")), lesion,
                                clamp);
            },
            py::arg("parameters"), py::arg("neurons"), py::arg("inputs") = py::none(), py::arg("substeps") = 1,
            py::arg("symmetric") = false, py::arg("initial_state") = py::none(), py::kw_only(),
            py::arg("lesion") = py::none(), py::arg("clamp") = py::none(),
            "A network of this architecture from its genome: tau (N), bias (N), gain (N), sensor "
            "weights (N x M, row by row), weights (N x N), output weights (5 x N), output bias (5); "
            "a symmetric network has only the first half's numbers (see parameter_names).")
        .def_property_readonly("neurons", [](const C& c) { return c.architecture().neurons; })
        .def_property_readonly(
            "inputs",
            [](const C& c) { return py::tuple(py::cast(c.selectedInputs())); },
            "The inputs it reads, ascending: the columns of sensor_weights.")
        .def_property_readonly("substeps", [](const C& c) { return c.architecture().substeps; })
        .def_property_readonly("symmetric", [](const C& c) { return c.architecture().symmetric; })
        .def_property_readonly(
            "initial_state",
            [](const C& c) {
                // An empty stored state means zeros. It is written out here so that Python gets N
                // numbers either way.
                const auto& initial = c.architecture().initialState;
                return initial.empty() ? vectorOf(std::vector<double>(c.neuronCount(), 0.0)) : vectorOf(initial);
            })
        .def_property_readonly("euler_step", &C::eulerStep, "0.02 / substeps, in seconds.")
        .def_property_readonly("tau", [](const C& c) { return vectorOf(c.weights().tau); })
        .def_property_readonly("bias", [](const C& c) { return vectorOf(c.weights().bias); })
        .def_property_readonly("gain", [](const C& c) { return vectorOf(c.weights().gain); })
        .def_property_readonly("sensor_weights",
                               [](const C& c) { return matrixOf(c.weights().sensorWeights, c.neuronCount()); })
        .def_property_readonly("weights",
                               [](const C& c) { return matrixOf(c.weights().weights, c.neuronCount()); })
        .def_property_readonly("output_weights",
                               [](const C& c) { return matrixOf(c.weights().outputWeights, C::outputSize); })
        .def_property_readonly("output_bias", [](const C& c) { return vectorOf(c.weights().outputBias); })
        .def_property_readonly(
            "state", [](const C& c) { return vectorOf(c.neuronStates(), c.neuronCount()); },
            "The neurons' states y now, float64 (N,).")
        .def_property_readonly(
            "firing", [](const C& c) { return vectorOf(c.neuronFiring(), c.neuronCount()); },
            "The neurons' firing f now, float64 (N,) (a clamped neuron's: its value).")
        .def("reset", &C::resetState, "Back to the initial state, as at the start of an episode.")
        .def("__call__", &callDirectly, py::arg("inputs"),
             "One world step on 35 inputs (its lesion's held at 0); returns the 5 outputs, float32.")
        .def_static(
            "load",
            [](py::handle path) {
                return C::load(checks::path(path));
            },
            py::arg("path"), "Reads a ctrnn controller file; ValueError names the file and line.")
        .def(py::pickle(
            [](const C& c) -> py::object {
                // The order of these seven entries is the pickle's format and must match the
                // indices read back below. The neurons' present states are not among them, so a
                // network pickled in mid-episode does not take its memory along.
                const Architecture& a = c.architecture();
                return py::make_tuple(a.neurons, py::cast(a.inputs), a.substeps, a.symmetric,
                                      py::cast(a.initialState), py::cast(c.parameters()), lesionState(c.lesion()));
            },
            [](py::object state) {
                // The 7 is the length of the tuple made above; a field added there needs this
                // number and the reading code changed with it.
                return checks::unpickled(state, {7}, "CtrnnController", [](py::tuple t) {
                    Architecture a;
                    a.neurons = t[0].cast<int>();
                    a.inputs = t[1].cast<std::vector<int>>();
                    a.substeps = t[2].cast<int>();
                    a.symmetric = t[3].cast<bool>();
                    a.initialState = t[4].cast<std::vector<double>>();
                    auto c = C::fromParameters(a, t[5].cast<std::vector<double>>());
                    // The architecture and the parameters say nothing of a lesion, so it is put on
                    // once the network has been rebuilt.
                    c->setLesion(lesionFromState(t[6]));
                    return c;
                });
            }));
}

}  // namespace orbilon
