/*
 * Computes each output as a weighted sum of the inputs plus a bias, limited to 0 to 1, and moves
 * those numbers between three forms: the two arrays, one flat parameter vector and a text file.
 * read fills the arrays from text and write produces text in the same row order; withParameters
 * and parameters do the same for the vector. Each way of building a controller here ends in the
 * constructor, which refuses numbers that are not finite.
 */
#include <orbilon/scenario/LinearController.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <orbilon/scenario/CtrnnController.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/NumberText.h>
#include <orbilon/scenario/TextLines.h>

namespace orbilon {

namespace {

const char* const header = LinearController::fileKind;

// Reports the position of the first bad value. An infinite weight has to be kept out because
// infinity times an input of 0 is NaN, which compute would turn into a plain 0.
template <std::size_t N>
void requireFinite(const std::array<double, N>& values, const char* what) {
    for (std::size_t i = 0; i < N; ++i) {
        if (!std::isfinite(values[i])) {
            throw std::invalid_argument(std::string("LinearController: ") + what + " " +
                                        std::to_string(i) + " is not finite");
        }
    }
}

}  // namespace

LinearController::LinearController(const Weights& weights, const Bias& bias)
    : ParametricController(inputSize, outputSize), weightValues(weights), biasValues(bias) {
    requireFinite(weightValues, "weight");
    requireFinite(biasValues, "bias");
}

void LinearController::compute() {
    // row points at the current output's weights and moves on by inputSize, so output 1 starts at
    // element 35 and output 2 at 70.
    const double* row = weightValues.data();
    for (int i = 0; i < outputSize; ++i, row += inputSize) {
        double sum = 0.0;
        for (int j = 0; j < inputSize; ++j) sum += row[j] * static_cast<double>(inputs[j]);
        sum += biasValues[i];
        // Written so that a NaN sum falls to 0.
        const double clamped = sum > 0.0 ? (sum < 1.0 ? sum : 1.0) : 0.0;
        outputs[i] = static_cast<float>(clamped);
    }
}

std::unique_ptr<LinearController> LinearController::clone() const {
    auto copy = std::make_unique<LinearController>(weightValues, biasValues);
    // The constructor takes only the numbers, so the lesion has to be carried over separately.
    copy->setLesion(lesion());
    return copy;
}

std::vector<double> LinearController::parameters() const {
    std::vector<double> values(weightValues.begin(), weightValues.end());
    values.insert(values.end(), biasValues.begin(), biasValues.end());
    return values;
}

std::unique_ptr<ParametricController> LinearController::withParameters(
    const std::vector<double>& values) const {
    // Must come first: the two copies below rely on the size, 5 * 35 + 5 = 180, taking the weights
    // from the front and the biases from the back.
    checkParameters(values, "LinearController");
    Weights weights{};
    Bias bias{};
    std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(weights.size()), weights.begin());
    std::copy(values.end() - static_cast<std::ptrdiff_t>(bias.size()), values.end(), bias.begin());
    auto built = std::make_unique<LinearController>(weights, bias);
    built->setLesion(lesion());
    return built;
}

// Undoes the layout of parameters(): 40 gives weight[1][5], and 177, being 2 past the 175 weights,
// gives bias[2]. i must be below parameterCount().
std::string LinearController::parameterName(std::size_t i) const {
    if (i < weightValues.size())
        return "weight[" + std::to_string(i / inputSize) + "][" + std::to_string(i % inputSize) + "]";
    return "bias[" + std::to_string(i - weightValues.size()) + "]";
}

std::unique_ptr<LinearController> LinearController::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw FileFormatError(path, 0, std::string("cannot be opened: ") + std::strerror(errno));
    return read(in, path);
}

std::unique_ptr<LinearController> LinearController::read(std::istream& in,
                                                         const std::string& fileName) {
    TextLines lines(in, fileName);
    const std::string firstLine = std::string("the first line must be '") + header + "'";
    if (!lines.next()) throw FileFormatError(fileName, 0, "is empty: " + firstLine);
    // A file of the other kind gets its own message here; ParametricController::read sends it to
    // CtrnnController instead.
    if (lines.words().size() == 1 && lines.words()[0] == CtrnnController::fileKind)
        lines.fail("is a ctrnn-controller file; only a linear controller is accepted here");
    if (lines.words().size() != 1 || lines.words()[0] != header) lines.fail(firstLine);
    Weights weights{};
    Bias bias{};
    int rows = 0;
    bool haveBias = false;
    while (lines.next()) {
        const auto& words = lines.words();
        if (words[0] == "row") {
            // Refused before any weight is stored, since a sixth row would land past the end of
            // the array. Rows take their output number from their order in the file, and the bias
            // line may stand before, between or after them.
            if (rows == outputSize) lines.fail("more than " + std::to_string(outputSize) + " rows");
            lines.expectWords(inputSize + 1, "one weight per input");
            for (int j = 0; j < inputSize; ++j) {
                weights[static_cast<std::size_t>(rows * inputSize + j)] =
                    lines.number(static_cast<std::size_t>(j + 1),
                                 "weight " + std::to_string(j) + " of row " + std::to_string(rows));
            }
            ++rows;
        } else if (words[0] == "bias") {
            if (haveBias) lines.fail("a second 'bias' line");
            lines.expectWords(outputSize + 1, "one per output");
            for (int i = 0; i < outputSize; ++i) {
                bias[static_cast<std::size_t>(i)] = lines.number(
                    static_cast<std::size_t>(i + 1), "bias " + std::to_string(i));
            }
            haveBias = true;
        } else {
            lines.fail("unknown item '" + std::string(words[0]) + "' (expected 'row' or 'bias')");
        }
    }
    if (rows < outputSize) {
        throw FileFormatError(fileName, 0, "has " + std::to_string(rows) + " 'row' lines, needs " +
                                               std::to_string(outputSize));
    }
    if (!haveBias) throw FileFormatError(fileName, 0, "has no 'bias' line");
    return std::make_unique<LinearController>(weights, bias);
}

// Rows go out in the order read counts them, and formatNumber keeps each value exact, so reading
// back gives equal numbers. The lesion is not written.
void LinearController::write(std::ostream& out) const {
    out << "# outputs = clamp(weights * inputs + bias, 0, 1): one row per output\n" << header << '\n';
    for (int i = 0; i < outputSize; ++i) {
        out << "row";
        for (int j = 0; j < inputSize; ++j)
            out << ' ' << formatNumber(weightValues[static_cast<std::size_t>(i * inputSize + j)]);
        out << '\n';
    }
    out << "bias";
    for (double b : biasValues) out << ' ' << formatNumber(b);
    out << '\n';
}

}  // namespace orbilon
