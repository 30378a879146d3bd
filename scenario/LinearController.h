#pragma once

#include <array>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/ParametricController.h>

namespace orbilon {

// outputs = clamp(weights * inputs + bias, 0, 1), for the agent's 35 inputs
// and 5 outputs. Each output is summed in double, input by input in index
// order, then the bias is added; a NaN sum gives 0. The file format is in
// docs/controller-format.md.
//
// Its parameters: the weights row by row (output 0's 35, then output 1's...),
// then the 5 biases; all unbounded.
class LinearController : public ParametricController {
public:
    static constexpr const char* fileKind = "linear-controller";

    static constexpr int inputSize = Agent::inputCount;
    static constexpr int outputSize = Agent::outputCount;
    // Row-major: the weight of input j in output i is weights[i * inputSize + j].
    using Weights = std::array<double, outputSize * inputSize>;
    using Bias = std::array<double, outputSize>;

    // Throws std::invalid_argument when a number is not finite.
    LinearController(const Weights& weights, const Bias& bias);

    void compute() override;

    const Weights& weights() const { return weightValues; }
    const Bias& bias() const { return biasValues; }
    // With the same lesion.
    std::unique_ptr<LinearController> clone() const;

    const char* kind() const override { return fileKind; }
    std::size_t parameterCount() const override { return weightValues.size() + biasValues.size(); }
    std::vector<double> parameters() const override;
    std::unique_ptr<ParametricController> withParameters(
        const std::vector<double>& parameters) const override;
    std::string parameterName(std::size_t i) const override;

    // Throw FileFormatError naming the file, the line and the problem; a file
    // of another kind of controller is refused.
    static std::unique_ptr<LinearController> load(const std::string& path);
    static std::unique_ptr<LinearController> read(std::istream& in, const std::string& fileName);
    void write(std::ostream& out) const override;

private:
    Weights weightValues;
    Bias biasValues;
};

}  // namespace orbilon
