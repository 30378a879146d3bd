#pragma once

#include <array>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/Controller.h>

namespace orbilon {

// outputs = clamp(weights * inputs + bias, 0, 1), for the agent's 35 inputs
// and 5 outputs. Each output is summed in double, input by input in index
// order, then the bias is added; a NaN sum gives 0. The file format is in
// docs/controller-format.md.
class LinearController : public Controller {
public:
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
    std::unique_ptr<LinearController> clone() const;

    // Throw FileFormatError naming the file, the line and the problem.
    static std::unique_ptr<LinearController> load(const std::string& path);
    static std::unique_ptr<LinearController> read(std::istream& in, const std::string& fileName);
    // Throws std::runtime_error when the file cannot be written.
    void save(const std::string& path) const;
    void write(std::ostream& out) const;

private:
    Weights weightValues;
    Bias biasValues;
};

}  // namespace orbilon
