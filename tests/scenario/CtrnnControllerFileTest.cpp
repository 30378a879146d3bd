/*
 * Tests the text form of a CTRNN controller: what is written must read back as the same network,
 * and malformed text must be refused with the file, the line and the problem. Valid text comes
 * from two sources: controllers built here from awkward numbers and written by textOf, and Parts,
 * a small hand-written file kept in pieces so that a test can replace one of them. readText turns
 * text back into a controller and expectSame compares the two bit for bit. One test goes through a
 * temporary file instead of streams, and the last loads a network kept in the source tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <orbilon/scenario/CtrnnController.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/Lesion.h>

namespace orbilon {

namespace {

using Architecture = CtrnnController::Architecture;
using Weights = CtrnnController::Weights;

// Doubles without a short decimal form, and the extremes.
std::vector<double> awkward(std::size_t count, double scale) {
    std::vector<double> values(count);
    // The exponent k % 7 - 3 runs from -3 to 3 and then repeats, so the sizes sweep seven decades.
    // With scale 1, value 0 is -3.3 / 7 x 0.001, about -0.00047, and value 6 is 2.7 / 7 x 1000,
    // about 385.7. The first four values have the opposite sign to the scale.
    for (std::size_t k = 0; k < count; ++k)
        values[k] = scale * (static_cast<double>(k) - 3.3) / 7.0 * std::pow(10.0, static_cast<double>(k % 7) - 3.0);
    return values;
}

// Builds a full set of weights for a network of n neurons, then plants single extreme values in
// it. Both n and inputs must be at least 1, since the first element of several arrays is
// overwritten.
Weights awkwardWeights(std::size_t n, std::size_t inputs) {
    Weights w;
    w.tau = awkward(n, 1.0);
    // awkward yields negative values, and a tau below the Euler step is refused. The absolute
    // value plus 0.02 keeps each tau at or above the longest possible step, that of one substep.
    for (double& t : w.tau) t = 0.02 + std::fabs(t);
    w.bias = awkward(n, -1.0);
    w.gain = awkward(n, 3.0);
    w.sensorWeights = awkward(n * inputs, 1.0);
    // The smallest subnormal double: it becomes 0 if the writer or the reader rounds tiny numbers
    // away.
    w.sensorWeights[0] = std::numeric_limits<double>::denorm_min();
    w.weights = awkward(n * n, -2.0);
    // Negative zero compares equal to zero, so only the bit comparison in sameBits notices a lost
    // sign.
    w.weights[0] = -0.0;
    w.outputWeights = awkward(5 * n, 1.0 / 3.0);
    // The largest finite double: a decimal form rounded upwards would overflow on the way back and
    // be refused as not finite.
    w.outputWeights[1] = std::numeric_limits<double>::max();
    w.outputBias = {0.1, -1e-300, 2.5e17, 1.0 / 7.0, 0};
    return w;
}

// Compares bytes, not values, because == would take -0.0 and 0.0 for the same number.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    // memcmp may not be handed the null data of an empty vector.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Compares the architecture and the weights, which are what the text holds. The current neuron
// states and the lesion are left out. The checks are EXPECTs, so one call reports each field that
// differs and the caller carries on.
void expectSame(const CtrnnController& a, const CtrnnController& b) {
    EXPECT_EQ(a.architecture().neurons, b.architecture().neurons);
    EXPECT_EQ(a.architecture().inputs, b.architecture().inputs);
    EXPECT_EQ(a.architecture().substeps, b.architecture().substeps);
    EXPECT_EQ(a.architecture().symmetric, b.architecture().symmetric);
    EXPECT_TRUE(sameBits(a.architecture().initialState, b.architecture().initialState));
    EXPECT_TRUE(sameBits(a.weights().tau, b.weights().tau));
    EXPECT_TRUE(sameBits(a.weights().bias, b.weights().bias));
    EXPECT_TRUE(sameBits(a.weights().gain, b.weights().gain));
    EXPECT_TRUE(sameBits(a.weights().sensorWeights, b.weights().sensorWeights));
    EXPECT_TRUE(sameBits(a.weights().weights, b.weights().weights));
    EXPECT_TRUE(sameBits(a.weights().outputWeights, b.weights().outputWeights));
    EXPECT_TRUE(sameBits(a.weights().outputBias, b.weights().outputBias));
}

std::string textOf(const CtrnnController& c) {
    std::ostringstream out;
    c.write(out);
    return out.str();
}

// The text is read from memory; the name given here only serves the reader as the file's name.
std::unique_ptr<CtrnnController> readText(const std::string& text) {
    std::istringstream in(text);
    return CtrnnController::read(in, "net.txt");
}

// Repeats one value after the item name: line("tau", "1", 3) gives "tau 1 1 1" and a line end. A
// count of 0 leaves the item name alone on its line.
std::string line(const std::string& item, const std::string& value, std::size_t count) {
    std::string text = item;
    for (std::size_t k = 0; k < count; ++k) text += " " + value;
    return text + "\n";
}

// A 2-neuron network reading the axis, from its parts.
struct Parts {
    std::string head = "ctrnn-controller\nneurons 2\ninputs axis\n";
    std::string tau = "tau 0.5 0.25\n";
    std::string bias = "bias 0 0\n";
    std::string gain = "gain 1 1\n";
    // One row per neuron and one number per chosen input; the axis is a single input, so each row
    // holds one number.
    std::string sensors = "sensor-row 1\nsensor-row -1\n";
    std::string neurons = "neuron-row 0 1\nneuron-row 1 0\n";
    // Five rows, one per output, each with one weight per neuron.
    std::string outputRows = line("output-row", "0.5", 2) + line("output-row", "0.5", 2) +
                             line("output-row", "0.5", 2) + line("output-row", "0.5", 2) +
                             line("output-row", "0.5", 2);
    std::string outputBias = "output-bias 0 0 0 0 1\n";

    // An emptied part leaves no blank line behind, so the lines after it move up.
    std::string text() const { return head + tau + bias + gain + sensors + neurons + outputRows + outputBias; }
};

}  // namespace

TEST(CtrnnControllerFileTest, WrittenTextReadsBackToTheSameNumbers) {
    struct Case {
        Architecture architecture;
        const char* what;
    };
    // The 14 eye inputs and the axis, 15 in all, for the symmetric network further down.
    std::vector<int> eyesAndAxis = Lesion::parseInputs("eyes,axis");
    const Case cases[] = {
        {{3, {}, 1, false, {}}, "all inputs"},
        {{4, {0, 12, 30}, 7, false, {1.0 / 3.0, -0.0, 5e-324, 2.0}}, "a selection and an initial state"},
        {{1, {34}, 1000, false, {}}, "one neuron"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list stands for all 35 inputs, and the weights must be sized for that: 3 x 35 =
        // 105 sensor weights in the first case, 4 x 3 = 12 in the second.
        const std::size_t inputs = c.architecture.inputs.empty() ? 35 : c.architecture.inputs.size();
        Weights w = awkwardWeights(static_cast<std::size_t>(c.architecture.neurons), inputs);
        for (double& t : w.tau) t += 0.02 / c.architecture.substeps;
        const CtrnnController original(c.architecture, w);
        const auto copy = readText(textOf(original));
        expectSame(*copy, original);
        // Writing the copy again must give the same text, so repeated loading and saving does not
        // let a file drift.
        EXPECT_EQ(textOf(*copy), textOf(original));
    }

    // A symmetric network writes all its numbers and reads back symmetric.
    const Architecture symmetric{4, eyesAndAxis, 2, true, {0.125, -3, 0.125, -3}};
    // Two free neurons: 6 + 2 x 15 sensor weights + 2 x 4 weights + 2 x 4 + 2
    // output weights + 3 output biases.
    std::vector<double> p = awkward(57, 1.0);
    // The first two parameters are the taus of the two free neurons. awkward makes both negative,
    // so they are replaced by values above the Euler step of 0.02 / 2 = 0.01.
    p[0] = 0.3;
    p[1] = 1.0 / 3.0;
    const auto original = CtrnnController::fromParameters(symmetric, p);
    const auto copy = readText(textOf(*original));
    expectSame(*copy, *original);
    EXPECT_TRUE(sameBits(copy->parameters(), p));
    // The line ends on both sides make this match a whole line, not a part of some other item.
    EXPECT_NE(textOf(*original).find("\nsymmetric\n"), std::string::npos);
}

TEST(CtrnnControllerFileTest, SaveAndLoadGoThroughAFile) {
    // mkstemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
    char path[] = "/tmp/ctrnn-controller-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the reserved name is wanted; save and load open the file by its path themselves.
    close(fd);
    const CtrnnController original({2, {30}, 3, false, {0.5, -0.5}}, awkwardWeights(2, 1));
    original.save(path);
    expectSame(*CtrnnController::load(path), original);
    // Clears the temporary file and also sets up the next check, which needs a path that no longer
    // exists.
    std::remove(path);
    try {
        CtrnnController::load(path);
        FAIL() << "a missing file loaded";
    } catch (const FileFormatError& e) {
        EXPECT_EQ(e.file(), path);
        EXPECT_EQ(e.line(), 0);
        EXPECT_NE(e.problem().find("cannot be opened"), std::string::npos);
    }
}

TEST(CtrnnControllerFileTest, SettingsHaveDefaultsAndInputsTakeNamesInAnyOrder) {
    const auto plain = readText(Parts().text());
    EXPECT_EQ(plain->architecture().substeps, 1);
    EXPECT_FALSE(plain->architecture().symmetric);
    EXPECT_TRUE(plain->architecture().initialState.empty());
    EXPECT_EQ(plain->neuronStates()[0], 0.0);
    EXPECT_EQ(plain->selectedInputs(), std::vector<int>{30});

    Parts all;
    // No 'inputs' line here, which means all 35 inputs. The comment, the blank line, the leading
    // space and the trailing comment must all be skipped before the first item counts as the first
    // line.
    all.head = "# comment\n\n ctrnn-controller # the kind\nneurons 2\n";
    all.sensors = line("sensor-row", "0", 35) + line("sensor-row", "0", 35);
    EXPECT_EQ(readText(all.text())->selectedInputs().size(), 35u);
    // The choice of all inputs stays an empty list in the architecture, while selectedInputs
    // spells out the 35.
    EXPECT_TRUE(readText(all.text())->architecture().inputs.empty());
    all.head = "ctrnn-controller\ninputs all\nsubsteps 4\nneurons 2\n";
    // 0.02 / 4. Dividing by a power of two loses no digits, so exact equality holds.
    EXPECT_EQ(readText(all.text())->eulerStep(), 0.005);

    // Names and indices, in any order and over several words; the sensor
    // rows follow the ascending order.
    Parts named;
    named.head = "ctrnn-controller\nneurons 2\ninputs 34 right-push,axis 0\n";
    // The five columns belong to inputs 0, 30, 31, 32 and 34, whatever order the head names them
    // in.
    named.sensors = "sensor-row 1 2 3 4 5\nsensor-row 6 7 8 9 10\n";
    const auto c = readText(named.text());
    EXPECT_EQ(c->architecture().inputs, (std::vector<int>{0, 30, 31, 32, 34}));
    // Two taus, two biases and two gains take parameters 0 to 5, so the sensor weights begin at 6.
    // With five inputs, neuron 0 has 6 to 10 and neuron 1 starts at 11. The second index in a name
    // is the input, not the column.
    EXPECT_EQ(c->parameterName(6), "sensor_weight[0][0]");
    EXPECT_EQ(c->parameterName(10), "sensor_weight[0][34]");
    EXPECT_EQ(c->parameterName(11), "sensor_weight[1][0]");
    EXPECT_EQ(c->weights().sensorWeights[3], 4.0);
    EXPECT_NE(textOf(*c).find("\ninputs 0 30 31 32 34\n"), std::string::npos);
    named.head = "ctrnn-controller\nneurons 2\ninputs 34, right-push ,axis 0\n";
    EXPECT_EQ(readText(named.text())->architecture().inputs, (std::vector<int>{0, 30, 31, 32, 34}));

    // The initial state may come anywhere among the numbers.
    Parts initial;
    initial.outputBias += "initial-state 0.25 -0.75\n";
    const auto started = readText(initial.text());
    EXPECT_EQ(started->neuronStates()[0], 0.25);
    EXPECT_EQ(started->neuronStates()[1], -0.75);
}

TEST(CtrnnControllerFileTest, MalformedFilesNameTheFileTheLineAndTheProblem) {
    struct Case {
        std::string text;
        // 0 where the whole file is at fault.
        int line;
        std::string problem;
    };
    const Parts ok;
    // Copies the valid parts, applies one change and joins them, so that each case differs from a
    // readable file in a single respect.
    const auto with = [&ok](auto change) {
        Parts p = ok;
        change(p);
        return p.text();
    };
    const std::string symmetricHead = "ctrnn-controller\nneurons 2\ninputs axis\nsymmetric\n";
    const Case cases[] = {
        {"", 0, "is empty: the first line must be 'ctrnn-controller'"},
        {"# nothing\n\n", 0, "is empty"},
        {"linear-controller\n", 1, "the first line must be 'ctrnn-controller'"},
        {"# first\nctrnn-controller 2\n", 2, "the first line must be 'ctrnn-controller'"},
        {"ctrnn-controller\ninputs all\n", 0, "has no 'neurons' line"},
        {"ctrnn-controller\ntau 1\nneurons 1\n", 2, "'neurons' must come before the numbers"},
        {"ctrnn-controller\nweights 1\n", 2, "unknown item 'weights' (expected neurons, inputs"},
        {ok.text() + "weights 1 2\n", 17, "unknown item 'weights'"},
        {"ctrnn-controller\nneurons 0\n", 2, "'neurons' must be a whole number from 1 to 64, not '0'"},
        {"ctrnn-controller\nneurons 65\n", 2, "not '65'"},
        {"ctrnn-controller\nneurons 2.5\n", 2, "not '2.5'"},
        {"ctrnn-controller\nneurons two\n", 2, "neurons must be a finite number, not 'two'"},
        {"ctrnn-controller\nneurons 2 3\n", 2, "'neurons' takes 1 numbers"},
        {"ctrnn-controller\nneurons 2\nneurons 2\n", 3, "a second 'neurons' line"},
        {"ctrnn-controller\nsubsteps 0\n", 2, "'substeps' must be a whole number from 1 to 1000, not '0'"},
        {"ctrnn-controller\nsubsteps 1001\n", 2, "not '1001'"},
        {"ctrnn-controller\nsubsteps 2\nsubsteps 2\n", 3, "a second 'substeps' line"},
        {"ctrnn-controller\ninputs\n", 2, "'inputs' takes 'all' or input names and indices"},
        {"ctrnn-controller\ninputs nose\n", 2, "unknown input 'nose'"},
        {"ctrnn-controller\ninputs 35\n", 2, "input 35 is out of range"},
        {"ctrnn-controller\ninputs eyes 3\n", 2, "input 3 is named twice"},
        {"ctrnn-controller\ninputs all axis\n", 2, "unknown input 'all'"},
        {"ctrnn-controller\ninputs eyes,,axis\n", 2, "unknown input ''"},
        {"ctrnn-controller\ninputs eyes, ,axis\n", 2, "unknown input ''"},
        {"ctrnn-controller\ninputs axis\ninputs eyes\n", 3, "a second 'inputs' line"},
        {"ctrnn-controller\nsymmetric yes\n", 2, "'symmetric' takes 0 numbers"},
        {"ctrnn-controller\nsymmetric\nsymmetric\n", 3, "a second 'symmetric' line"},
        {with([](Parts& p) { p.tau += "substeps 2\n"; }), 5, "'substeps' must come before the numbers"},
        {with([](Parts& p) { p.gain += "inputs eyes\n"; }), 7, "'inputs' must come before the numbers"},
        {with([](Parts& p) { p.tau = "tau 1\n"; }), 4, "'tau' takes 2 numbers (one per neuron), found 1"},
        {with([](Parts& p) { p.tau = "tau 1 nan\n"; }), 4, "tau number 1 must be a finite number, not 'nan'"},
        {with([](Parts& p) { p.tau = "tau 0.5 0.0199\n"; }), 4, "tau number 1 is 0.0199, below the Euler step 0.02"},
        {with([](Parts& p) {
             p.head += "substeps 4\n";
             p.tau = "tau 0.5 0.004\n";
         }),
         5, "below the Euler step 0.005"},
        {with([](Parts& p) { p.tau += "tau 1 1\n"; }), 5, "a second 'tau' line"},
        {with([](Parts& p) { p.bias = "bias 0 1e999\n"; }), 5, "bias number 1 must be a finite number, not '1e999'"},
        {with([](Parts& p) { p.bias = ""; }), 0, "has no 'bias' line"},
        {with([](Parts& p) { p.gain = ""; }), 0, "has no 'gain' line"},
        {with([](Parts& p) { p.tau = ""; }), 0, "has no 'tau' line"},
        {with([](Parts& p) { p.sensors = "sensor-row 1 2\nsensor-row 1\n"; }), 7,
         "'sensor-row' takes 1 numbers (one per chosen input), found 2"},
        {with([](Parts& p) { p.sensors += "sensor-row 1\n"; }), 9, "more than 2 'sensor-row' lines"},
        {with([](Parts& p) { p.sensors = "sensor-row 1\n"; }), 0, "has 1 'sensor-row' lines, needs 2"},
        {with([](Parts& p) { p.neurons = "neuron-row 0 1\n"; }), 0, "has 1 'neuron-row' lines, needs 2"},
        {with([](Parts& p) { p.neurons += "neuron-row 0 1\n"; }), 11, "more than 2 'neuron-row' lines"},
        {with([](Parts& p) { p.neurons = "neuron-row 0 1 2\nneuron-row 0 1\n"; }), 9, "'neuron-row' takes 2 numbers"},
        {with([](Parts& p) { p.outputRows += "output-row 0 0\n"; }), 16, "more than 5 'output-row' lines"},
        {with([](Parts& p) { p.outputRows = line("output-row", "0", 2); }), 0, "has 1 'output-row' lines, needs 5"},
        {with([](Parts& p) { p.outputRows = line("output-row", "0", 2) + line("output-row", "0", 2) +
                                            line("output-row", "0", 2) + line("output-row", "0", 2) +
                                            "output-row 0 x\n"; }),
         15,
         "output-row number 1 must be a finite number, not 'x'"},
        {with([](Parts& p) { p.outputBias = "output-bias 0 0 0 0\n"; }), 16,
         "'output-bias' takes 5 numbers (one per output), found 4"},
        {with([](Parts& p) { p.outputBias += "output-bias 0 0 0 0 0\n"; }), 17, "a second 'output-bias' line"},
        {with([](Parts& p) { p.outputBias = ""; }), 0, "has no 'output-bias' line"},
        {with([](Parts& p) { p.outputBias += "initial-state 0\n"; }), 17, "'initial-state' takes 2 numbers"},
        {with([](Parts& p) { p.outputBias += "initial-state 0 0\ninitial-state 0 0\n"; }), 18,
         "a second 'initial-state' line"},
        {"ctrnn-controller\nneurons 3\ninputs axis\nsymmetric\n" + line("tau", "1", 3) + line("bias", "0", 3) +
             line("gain", "1", 3) + line("sensor-row", "0", 1) + line("sensor-row", "0", 1) +
             line("sensor-row", "0", 1) + line("neuron-row", "0", 3) + line("neuron-row", "0", 3) +
             line("neuron-row", "0", 3) + line("output-row", "0", 3) + line("output-row", "0", 3) +
             line("output-row", "0", 3) + line("output-row", "0", 3) + line("output-row", "0", 3) +
             line("output-bias", "0", 5),
         0,
         "a symmetric network needs an even number of neurons, got 3"},
        {with([](Parts& p) {
             // Two inputs are chosen, so the sensor rows get two numbers each; otherwise their
             // length would be refused before the mirror check is reached.
             p.head = "ctrnn-controller\nneurons 2\ninputs axis 31\nsymmetric\n";
             p.sensors = "sensor-row 1 1\nsensor-row 1 1\n";
         }),
         0,
         "a symmetric network must read both sides: input 31 is chosen, its mirror 33 is not"},
        {with([&](Parts& p) { p.head = symmetricHead; }), 0,
         "not mirror-symmetric: tau[1] is 0.25, its mirror image gives 0.5"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        try {
            CtrnnController::read(in, "bad.txt");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const FileFormatError& e) {
            EXPECT_EQ(e.file(), "bad.txt");
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
            // The constructor's own messages start with the class name, which means nothing to
            // someone editing a file, so it must not show up in the problem.
            EXPECT_EQ(e.problem().find("CtrnnController"), std::string::npos) << e.what();
            const std::string where = c.line > 0 ? "bad.txt:" + std::to_string(c.line) + ": " : "bad.txt: ";
            // rfind with position 0 can match only at the very start, which makes this a prefix
            // test.
            EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
        }
    }
}

TEST(CtrnnControllerFileTest, TheRepositorysTenNeuronNetworkLoads) {
    const auto c = CtrnnController::load(ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt");
    EXPECT_EQ(c->neuronCount(), 10u);
    EXPECT_EQ(c->selectedInputs().size(), 35u);
    EXPECT_EQ(c->architecture().substeps, 1);
    EXPECT_FALSE(c->architecture().symmetric);
    // Taus, biases and gains 3 x 10, sensor weights 10 x 35, weights 10 x 10, output weights 5 x
    // 10 and 5 output biases: 535 in all.
    EXPECT_EQ(c->parameterCount(), 30u + 350u + 100u + 50u + 5u);
}

}  // namespace orbilon
