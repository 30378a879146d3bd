#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <orbilon/scenario/ParametricController.h>

namespace orbilon {

// A continuous-time recurrent neural network: N neurons whose states carry
// memory from step to step, integrated with Euler steps of the world's 0.02 s
// (or k sub-steps of 0.02 / k). The equations, the order of every operation
// and the file format are in docs/controller-format.md; in short, each step:
//
//   x_m   = inputs[selected[m]], widened to double
//   I_i   = sum over m of sensorWeight[i][m] * x_m         (m ascending, from 0)
//   k times, with h = 0.02 / k:
//     f_j = 1 / (1 + exp(-(gain_j * (y_j + bias_j))))       (a clamped neuron: its value)
//     s_i = sum over j of weight[i][j] * f_j                (j ascending, from 0)
//     y_i = y_i + (h / tau_i) * ((s_i + I_i) - y_i)          (not for a clamped neuron)
//   f_j as above, from the new states
//   outputs[o] = float(1 / (1 + exp(-(sum over j of outputWeight[o][j] * f_j + outputBias[o]))))
//
// With tau_i >= h each update moves y_i part of the way to its target, never
// past it, so the states stay bounded.
class CtrnnController : public ParametricController {
public:
    static constexpr const char* fileKind = "ctrnn-controller";
    static constexpr int maxNeurons = 64;
    static constexpr int maxSubsteps = 1000;
    static constexpr int outputSize = 5;

    struct Architecture {
        int neurons = 1;
        // The inputs the network reads, ascending indices into the agent's
        // 35; empty: all of them.
        std::vector<int> inputs;
        int substeps = 1;
        // Neuron i + N/2 is neuron i's mirror image in the other half of the
        // body: one set of weights for both sides (N even, inputs closed under
        // the agent's mirroring).
        bool symmetric = false;
        // Every neuron's state at the start; empty: all 0.
        std::vector<double> initialState;
    };

    // Row-major matrices; [i * columns + j] is row i, column j.
    struct Weights {
        std::vector<double> tau;            // N, seconds, at least 0.02 / substeps
        std::vector<double> bias;           // N
        std::vector<double> gain;           // N
        std::vector<double> sensorWeights;  // N x inputs: to neuron i from input m
        std::vector<double> weights;        // N x N: to neuron i from neuron j
        std::vector<double> outputWeights;  // 5 x N: to output o from neuron j
        std::vector<double> outputBias;     // 5
    };

    // Throws std::invalid_argument saying what is wrong: sizes, a value that
    // is not finite, tau below the Euler step, a symmetric network whose
    // numbers are not mirror images.
    CtrnnController(const Architecture& architecture, const Weights& weights);

    void compute() override;
    void saveState(StateBuffer& out) const override;
    void restoreState(const StateBuffer& in) override;
    void resetState() override;

    std::size_t neuronCount() const override { return static_cast<std::size_t>(shape.neurons); }
    const double* neuronStates() const override { return states.data(); }
    const double* neuronFiring() const override { return firing.data(); }

    const Architecture& architecture() const { return shape; }
    const Weights& weights() const { return values; }
    // The selected inputs, all 35 when none were chosen.
    const std::vector<int>& selectedInputs() const { return selected; }
    // The Euler step actually taken, 0.02 / substeps.
    double eulerStep() const { return step; }
    // Sets the neurons' states (N values), as in a restored state.
    void setStates(const std::vector<double>& states);

    // With the same lesion, in a new state.
    std::unique_ptr<CtrnnController> clone() const;

    // Parameters, in this order: tau (N), bias (N), gain (N), sensor weights
    // (N x inputs, row by row), weights (N x N, row by row), output weights
    // (5 x N, row by row), output bias (5). tau is bounded below by the Euler
    // step; nothing else is bounded. A symmetric network has only its free
    // numbers: those of neurons 0 to N/2 - 1 (tau, bias, gain, their sensor
    // rows and their rows of weights), output rows 0, 1 and the first half of
    // row 4, and output biases 0, 1 and 4; the rest are their mirrors.
    const char* kind() const override { return fileKind; }
    std::size_t parameterCount() const override;
    std::vector<double> parameters() const override;
    std::unique_ptr<ParametricController> withParameters(
        const std::vector<double>& parameters) const override;
    std::string parameterName(std::size_t i) const override;
    double lowerBound(std::size_t i) const override;

    // A controller of this architecture from a parameter vector.
    static std::unique_ptr<CtrnnController> fromParameters(const Architecture& architecture,
                                                           const std::vector<double>& parameters);

    // Throw FileFormatError naming the file, the line and the problem.
    static std::unique_ptr<CtrnnController> load(const std::string& path);
    static std::unique_ptr<CtrnnController> read(std::istream& in, const std::string& fileName);
    void write(std::ostream& out) const override;

protected:
    void applyClamps(const std::vector<Lesion::Clamp>& clamps) override;

private:
    static void checkShape(const Architecture& shape, const std::vector<int>& selected);
    void checkValues() const;
    void checkSymmetry() const;
    void prepare();
    void updateFiring();
    void integrate();

    Architecture shape;
    Weights values;
    std::vector<int> selected;
    double step;

    // For the step, laid out so that one input or neuron reaches every
    // neuron from one contiguous run; padded to an even number of neurons.
    std::size_t padded = 0;
    std::vector<double> rate;           // h / tau
    std::vector<double> gains;          // padded
    std::vector<double> biases;         // padded
    std::vector<double> sensorColumns;  // inputs x padded
    std::vector<std::size_t> inputStarts;  // 35: where an agent input's row of sensorColumns starts
    std::uint64_t selectedMask = 0;     // bit j set: agent input j is read
    std::vector<double> neuronColumns;  // N x padded
    std::vector<double> outputColumns;  // N x outputPad
    std::vector<double> states;         // padded
    std::vector<double> firing;         // padded
    std::vector<double> decay;          // padded: exp(-gain (state + bias))
    std::vector<double> current;        // padded
    std::vector<double> sums;           // padded
    std::vector<double> outputSums;     // outputPad
    std::vector<signed char> clamped;   // N: 1 where firing is held
    std::vector<double> clampedFiring;  // N
    std::vector<std::size_t> heldNeurons;  // the clamped ones
    std::vector<double> heldStates;     // theirs, kept through an Euler step
};

}  // namespace orbilon
