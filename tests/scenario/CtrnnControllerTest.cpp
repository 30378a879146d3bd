/*
 * Tests the CTRNN controller itself: what its constructor refuses, how its parameter vector maps
 * to its weights, how mirror symmetry, lesions and resets behave, and how its state is saved and
 * restored. The helpers build architectures, weights and parameter vectors from fixed seeds, so
 * each run sees the same numbers, and feed drives a controller by one step. Slot, slotsOf and
 * mirrorOf give each weight an address, which lets a test tell exactly which numbers a parameter
 * reaches. The last tests put the controller into a whole world and check that a restored run
 * repeats to the bit and that stepping allocates no memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <orbilon/model/StateBuffer.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/CtrnnController.h>
#include <orbilon/scenario/Lesion.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include "support/AllocationCounter.h"
#include "support/StateHash.h"
#include "support/Refusal.h"

namespace orbilon {

namespace {

using Architecture = CtrnnController::Architecture;
using Weights = CtrnnController::Weights;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Output arrays are laid out by output first: the weight from neuron j to output o sits at o * n +
// j.
constexpr std::size_t outputs = 5;

// The defaults carry meaning: an empty input list selects all 35 inputs, and an empty initial
// state starts each neuron at 0.
Architecture architecture(int neurons, std::vector<int> inputs = {}, int substeps = 1, bool symmetric = false,
                          std::vector<double> initialState = {}) {
    Architecture a;
    a.neurons = neurons;
    a.inputs = std::move(inputs);
    a.substeps = substeps;
    a.symmetric = symmetric;
    a.initialState = std::move(initialState);
    return a;
}

// The inputs of a list of names, ascending as an architecture has them.
std::vector<int> selection(const std::string& names) {
    // The constructor accepts inputs only in ascending order and once each, whatever order the
    // names were given in.
    std::vector<int> inputs = Lesion::parseInputs(names);
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// The empty list is the short form for all 35 inputs and must not be counted as 0.
std::size_t inputCountOf(const Architecture& a) { return a.inputs.empty() ? 35 : a.inputs.size(); }

// Draws from the caller's generator, so the order of calls decides the values. Swapping two calls
// in randomWeights would change the weights each seed stands for.
std::vector<double> uniform(std::size_t count, std::mt19937& random, double low = -1.0, double high = 1.0) {
    std::uniform_real_distribution<double> draw(low, high);
    std::vector<double> values(count);
    for (double& v : values) v = draw(random);
    return values;
}

// Numbers of every size a non-symmetric network of `a` needs.
Weights randomWeights(const Architecture& a, unsigned seed) {
    // The generator is local and seeded, so two calls with the same architecture and seed return
    // identical weights. Tests rely on this to build a second, equal network.
    std::mt19937 random(seed);
    const std::size_t n = static_cast<std::size_t>(a.neurons);
    Weights w;
    // Starts at 0.05 to stay above 0.02, the longest Euler step there is, so the taus are valid
    // for any number of substeps.
    w.tau = uniform(n, random, 0.05, 1.0);
    w.bias = uniform(n, random);
    w.gain = uniform(n, random, 0.5, 2.0);
    w.sensorWeights = uniform(n * inputCountOf(a), random, -2.0, 2.0);
    w.weights = uniform(n * n, random, -2.0, 2.0);
    w.outputWeights = uniform(outputs * n, random, -2.0, 2.0);
    w.outputBias = uniform(outputs, random);
    return w;
}

// The genome's length, counted from its documented layout.
std::size_t genomeLength(const Architecture& a) {
    const std::size_t n = static_cast<std::size_t>(a.neurons);
    const std::size_t free = a.symmetric ? n / 2 : n;
    // In a symmetric network two outputs keep a full row of n weights, their mirror images follow
    // from them, and the output that mirrors itself keeps half a row. With 4 neurons and 15
    // inputs: 3 x 2 + 2 x 15 + 2 x 4 + (8 + 2 + 3) = 57.
    const std::size_t outputPart = a.symmetric ? 2 * n + free + 3 : outputs * n + outputs;
    return 3 * free + free * inputCountOf(a) + free * n + outputPart;
}

// A parameter vector within the bounds: the first `free` are the taus.
std::vector<double> randomParameters(const Architecture& a, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<double> p = uniform(genomeLength(a), random, -1.5, 1.5);
    const std::size_t free = static_cast<std::size_t>(a.symmetric ? a.neurons / 2 : a.neurons);
    // Replaces the taus, which may have been drawn negative, with values from 0.05 to 1.55. The
    // later entries have no bounds and stay as drawn.
    for (std::size_t i = 0; i < free; ++i) p[i] = 0.05 + std::fabs(p[i]);
    return p;
}

// Stays within 0 to 1, the range the state bound in the limits test assumes.
std::vector<float> randomInputs(std::mt19937& random) {
    std::uniform_real_distribution<float> draw(0.0f, 1.0f);
    std::vector<float> x(35);
    for (float& v : x) v = draw(random);
    return x;
}

// What the other half senses in the place of each input.
std::vector<float> mirroredInputs(const std::vector<float>& x) {
    std::vector<float> y(x.size());
    // Input 0 mirrors input 13, so y[13] takes x[0]. The vector must hold the full 35 inputs, also
    // for a network that reads only some of them.
    for (int j = 0; j < 35; ++j) y[static_cast<std::size_t>(Agent::mirroredInput(j))] = x[static_cast<std::size_t>(j)];
    return y;
}

// Copies the numbers out, because the pointer leads to the live states and a later step would
// change what a test wants to keep.
std::vector<double> statesOf(const Controller& c) {
    return std::vector<double>(c.neuronStates(), c.neuronStates() + c.neuronCount());
}

std::vector<double> firingOf(const Controller& c) {
    return std::vector<double>(c.neuronFiring(), c.neuronFiring() + c.neuronCount());
}

// One control step: the inputs have to be received before compute uses them.
void feed(Controller& c, const std::vector<float>& x) {
    c.receive(x.data(), x.size());
    c.compute();
}



// One number of a network's weights, by where it sits.
struct Slot {
    // The spelling used in parameter names, such as "tau" or "sensor_weight", since nameOf is
    // compared with parameterName.
    std::string array;
    int row;
    int column;  // -1 for the arrays of one number a neuron or output
    // std::set needs an ordering; comparing the three fields in turn keeps two slots equivalent
    // only if all of them agree.
    bool operator<(const Slot& o) const {
        return std::tie(array, row, column) < std::tie(o.array, o.row, o.column);
    }
    bool operator==(const Slot& o) const { return array == o.array && row == o.row && column == o.column; }
};

// Gives "tau[2]" for a column of -1 and "sensor_weight[0][30]" otherwise.
std::string nameOf(const Slot& s) {
    std::string name = s.array + "[" + std::to_string(s.row) + "]";
    return s.column < 0 ? name : name + "[" + std::to_string(s.column) + "]";
}

// Every number of `w` with its slot; sensor columns are named by the input.
std::vector<std::pair<Slot, double>> slotsOf(const Weights& w, int neurons, const std::vector<int>& inputs) {
    // The order depends only on the sizes, so lists taken from two networks of one architecture
    // can be compared entry by entry. The inputs must be spelled out, as selectedInputs gives
    // them: the empty short form would leave out the sensor weights.
    std::vector<std::pair<Slot, double>> all;
    const auto n = static_cast<std::size_t>(neurons);
    for (std::size_t i = 0; i < n; ++i) {
        all.push_back({{"tau", static_cast<int>(i), -1}, w.tau[i]});
        all.push_back({{"bias", static_cast<int>(i), -1}, w.bias[i]});
        all.push_back({{"gain", static_cast<int>(i), -1}, w.gain[i]});
        for (std::size_t m = 0; m < inputs.size(); ++m)
            all.push_back({{"sensor_weight", static_cast<int>(i), inputs[m]}, w.sensorWeights[i * inputs.size() + m]});
        for (std::size_t j = 0; j < n; ++j)
            all.push_back({{"weight", static_cast<int>(i), static_cast<int>(j)}, w.weights[i * n + j]});
    }
    for (std::size_t o = 0; o < outputs; ++o) {
        for (std::size_t j = 0; j < n; ++j)
            all.push_back({{"output_weight", static_cast<int>(o), static_cast<int>(j)}, w.outputWeights[o * n + j]});
        all.push_back({{"output_bias", static_cast<int>(o), -1}, w.outputBias[o]});
    }
    return all;
}

// The slot that holds the same number in the other half of a symmetric network.
Slot mirrorOf(const Slot& s, int neurons) {
    const int half = neurons / 2;
    // The second half mirrors the first: with 4 neurons, 0 pairs with 2 and 1 with 3.
    const auto neuron = [half](int i) { return i < half ? i + half : i - half; };
    // Both ends of a connection are mirrored. With 4 neurons, sensor_weight[0][0] maps to
    // sensor_weight[2][13].
    if (s.array == "sensor_weight") return {s.array, neuron(s.row), Agent::mirroredInput(s.column)};
    if (s.array == "weight") return {s.array, neuron(s.row), neuron(s.column)};
    if (s.array == "output_weight") return {s.array, Agent::mirroredOutput(s.row), neuron(s.column)};
    if (s.array == "output_bias") return {s.array, Agent::mirroredOutput(s.row), -1};
    // The rest, tau, bias and gain, depend on the neuron alone.
    return {s.array, neuron(s.row), -1};
}

}  // namespace

TEST(CtrnnControllerTest, ConstructionRefusesWhatIsWrong) {
    struct Case {
        const char* what;
        // Makes one fault in copies of a valid architecture and its weights.
        std::function<void(Architecture&, Weights&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"no neurons", [](Architecture& a, Weights&) { a.neurons = 0; }, "neurons must be 1 to 64, got 0"},
        {"65 neurons", [](Architecture& a, Weights&) { a.neurons = 65; }, "neurons must be 1 to 64, got 65"},
        {"0 substeps", [](Architecture& a, Weights&) { a.substeps = 0; }, "substeps must be 1 to 1000, got 0"},
        {"1001 substeps", [](Architecture& a, Weights&) { a.substeps = 1001; }, "got 1001"},
        {"input 35", [](Architecture& a, Weights&) { a.inputs = {35}; }, "input 35 is out of range"},
        {"input -1", [](Architecture& a, Weights&) { a.inputs = {-1, 3}; }, "input -1 is out of range"},
        {"descending", [](Architecture& a, Weights&) { a.inputs = {3, 1}; }, "once each, in ascending order"},
        {"repeated", [](Architecture& a, Weights&) { a.inputs = {2, 2}; }, "once each, in ascending order"},
        {"short initial state", [](Architecture& a, Weights&) { a.initialState = {0, 0, 0}; },
         "the initial state must hold 4 numbers, got 3"},
        {"NaN initial state", [](Architecture& a, Weights&) { a.initialState = {0, 0, nan, 0}; },
         "initial state 2 is not finite"},
        {"tau size", [](Architecture&, Weights& w) { w.tau.pop_back(); }, "tau must hold 4 numbers, got 3"},
        {"bias size", [](Architecture&, Weights& w) { w.bias.push_back(0); }, "bias must hold 4 numbers, got 5"},
        {"gain size", [](Architecture&, Weights& w) { w.gain.clear(); }, "gain must hold 4 numbers, got 0"},
        {"sensor size", [](Architecture&, Weights& w) { w.sensorWeights.pop_back(); },
         "the sensor weights must hold 140 numbers, got 139"},
        {"sensors of other inputs", [](Architecture& a, Weights&) { a.inputs = {0, 13}; },
         "the sensor weights must hold 8 numbers, got 140"},
        {"weight size", [](Architecture&, Weights& w) { w.weights.resize(25); },
         "the weights must hold 16 numbers, got 25"},
        {"output weight size", [](Architecture&, Weights& w) { w.outputWeights.resize(16); },
         "the output weights must hold 20 numbers, got 16"},
        {"output bias size", [](Architecture&, Weights& w) { w.outputBias.resize(4); },
         "the output bias must hold 5 numbers, got 4"},
        {"infinite tau", [](Architecture&, Weights& w) { w.tau[1] = inf; }, "tau 1 is not finite"},
        {"NaN bias", [](Architecture&, Weights& w) { w.bias[0] = nan; }, "bias 0 is not finite"},
        {"infinite gain", [](Architecture&, Weights& w) { w.gain[3] = -inf; }, "gain 3 is not finite"},
        {"NaN sensor weight", [](Architecture&, Weights& w) { w.sensorWeights[77] = nan; },
         "sensor weight 77 is not finite"},
        {"infinite weight", [](Architecture&, Weights& w) { w.weights[5] = inf; }, "weight 5 is not finite"},
        {"NaN output weight", [](Architecture&, Weights& w) { w.outputWeights[19] = nan; },
         "output weight 19 is not finite"},
        {"infinite output bias", [](Architecture&, Weights& w) { w.outputBias[4] = inf; },
         "output bias 4 is not finite"},
        {"tau 0", [](Architecture&, Weights& w) { w.tau[2] = 0.0; },
         "tau 2 is 0, below the Euler step 0.02 (0.02 / 1 substeps)"},
        {"negative tau", [](Architecture&, Weights& w) { w.tau[0] = -0.5; }, "tau 0 is -0.5, below the Euler step"},
        {"tau just below the step", [](Architecture&, Weights& w) { w.tau[3] = 0.0199; }, "tau 3 is 0.0199"},
        {"tau below a substep",
         [](Architecture& a, Weights& w) {
             // The step is 0.02 / 4 = 0.005. A tau of 0.00499 lies just below it, while the
             // untouched taus, from 0.05 up, remain valid.
             a.substeps = 4;
             w.tau[1] = 0.00499;
         },
         "tau 1 is 0.00499, below the Euler step 0.005 (0.02 / 4 substeps)"},
        {"odd symmetric",
         [](Architecture& a, Weights& w) {
             // The architecture and the weights are replaced together, so the array sizes agree
             // and the odd number of neurons is what gets refused.
             a = architecture(3, {}, 1, true);
             w = randomWeights(a, 3);
         },
         "a symmetric network needs an even number of neurons, got 3"},
        {"one-sided symmetric",
         [](Architecture& a, Weights& w) {
             // Input 30 is its own mirror, but 0, 1 and 2 lack their partners. The message names
             // the first one, input 0, whose mirror is 13.
             a = architecture(2, {0, 1, 2, 30}, 1, true);
             w = randomWeights(a, 4);
         },
         "a symmetric network must read both sides: input 0 is chosen, its mirror 13 is not"},
    };
    // Four neurons reading all 35 inputs: 4 x 35 = 140 sensor weights, 4 x 4 = 16 weights and 5 x
    // 4 = 20 output weights, the sizes quoted in the messages.
    const Architecture base = architecture(4);
    const Weights baseWeights = randomWeights(base, 1);
    // The unchanged base has to build; otherwise a refusal below would say nothing about the
    // change made.
    ASSERT_NO_THROW(CtrnnController(base, baseWeights));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Architecture a = base;
        Weights w = baseWeights;
        c.change(a, w);
        const std::string message = refusal([&] { CtrnnController(a, w); });
        // A prefix test: rfind from position 0 finds the text only at the start.
        EXPECT_EQ(message.rfind("CtrnnController: ", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(CtrnnControllerTest, SymmetricNetworksMustHaveMirroredNumbers) {
    // Neurons 0, 1 mirror 2, 3; input 7 + c mirrors 6 - c; 30 mirrors itself.
    const Architecture a = architecture(4, selection("right-eye,left-eye,axis"), 1, true);
    // fromParameters fills both halves from the free numbers, so these weights are symmetric, and
    // each case then spoils one entry.
    const Weights w = CtrnnController::fromParameters(a, randomParameters(a, 5))->weights();
    struct Case {
        std::function<void(Architecture&, Weights&)> change;
        const char* message;
    };
    // The eyes and the axis make 15 inputs, hence rows of 15 sensor weights. Column 14 is the
    // axis, so the message has to say sensor_weight[3][30], with the input instead of the column.
    const Case cases[] = {
        {[](Architecture&, Weights& v) { v.tau[3] += 0.125; }, "not mirror-symmetric: tau[3] is "},
        {[](Architecture&, Weights& v) { v.bias[2] += 0.125; }, "bias[2]"},
        {[](Architecture&, Weights& v) { v.gain[3] += 0.125; }, "gain[3]"},
        // Neuron 2's weight of left-eye cell 6 mirrors neuron 0's of right-eye cell 0.
        {[](Architecture&, Weights& v) { v.sensorWeights[2 * 15 + 13] += 0.125; }, "sensor_weight[2][13]"},
        {[](Architecture&, Weights& v) { v.sensorWeights[3 * 15 + 14] += 0.125; }, "sensor_weight[3][30]"},
        {[](Architecture&, Weights& v) { v.weights[3 * 4 + 0] += 0.125; }, "weight[3][0]"},
        {[](Architecture&, Weights& v) { v.outputWeights[2 * 4 + 1] += 0.125; }, "output_weight[2][1]"},
        {[](Architecture&, Weights& v) { v.outputWeights[3 * 4 + 3] += 0.125; }, "output_weight[3][3]"},
        {[](Architecture&, Weights& v) { v.outputWeights[4 * 4 + 2] += 0.125; }, "output_weight[4][2]"},
        {[](Architecture&, Weights& v) { v.outputBias[3] += 0.125; }, "output_bias[3]"},
        {[](Architecture& b, Weights&) { b.initialState = {0.5, 0, 0.25, 0}; },
         "a symmetric network's initial state must be the same for each neuron and its mirror"},
    };
    ASSERT_NO_THROW(CtrnnController(a, w));
    for (const Case& c : cases) {
        Architecture b = a;
        Weights v = w;
        c.change(b, v);
        const std::string message = refusal([&] { CtrnnController(b, v); });
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // The message gives both numbers.
    Weights v = w;
    // Only the bias of neuron 2 changes. Its partner, neuron 0, still supplies the value the
    // mirror image gives.
    v.bias[2] = 0.75;
    const std::string message = refusal([&] { CtrnnController(a, v); });
    EXPECT_NE(message.find("bias[2] is 0.75, its mirror image gives "), std::string::npos) << message;
}

TEST(CtrnnControllerTest, TheLimitsOfTheArchitectureBuild) {
    // The smallest and largest numbers of neurons, the largest number of substeps, a single chosen
    // input and a given initial state.
    for (const Architecture& a : {architecture(1), architecture(7, {30}), architecture(64, {}, 2),
                                  architecture(2, {}, 1000, false, {0.5, -0.5})}) {
        SCOPED_TRACE(a.neurons);
        Weights w = randomWeights(a, 6);
        // tau exactly the Euler step is allowed.
        w.tau[0] = 0.02 / a.substeps;
        CtrnnController controller(a, w);
        // Exact comparison works because both sides do the same division. With 1000 substeps the
        // step is 0.00002.
        EXPECT_EQ(controller.eulerStep(), 0.02 / a.substeps);
        EXPECT_EQ(controller.neuronCount(), static_cast<std::size_t>(a.neurons));
        EXPECT_EQ(controller.selectedInputs().size(), inputCountOf(a));
        // Each Euler update is a convex step towards a target no further out
        // than the neuron's summed weights, the inputs and firing being in [0, 1].
        std::vector<double> bound(controller.neuronCount());
        // n is the row length of the neuron weights and m that of the sensor weights, which for an
        // empty selection is 35.
        const std::size_t n = bound.size(), m = inputCountOf(a);
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j < n; ++j) bound[i] += std::fabs(w.weights[i * n + j]);
            for (std::size_t k = 0; k < m; ++k) bound[i] += std::fabs(w.sensorWeights[i * m + k]);
            // A neuron may start further out than its weights could ever drive it. It then moves
            // only inwards, so the larger of the two values is the bound.
            if (!a.initialState.empty()) bound[i] = std::max(bound[i], std::fabs(a.initialState[i]));
        }
        std::mt19937 random(2);
        for (int step = 0; step < 20; ++step) {
            feed(controller, randomInputs(random));
            for (std::size_t i = 0; i < n; ++i) ASSERT_LE(std::fabs(controller.neuronStates()[i]), bound[i]) << i;
            for (float out : controller.outputs) {
                ASSERT_GE(out, 0.0f);
                ASSERT_LE(out, 1.0f);
            }
        }
    }
}

// Runs two copies of a symmetric network side by side, one on mirrored inputs, and expects each
// output, state and firing rate to appear at its mirrored place. A second part repeats the run
// with one weight moved and expects a clear difference.
TEST(CtrnnControllerTest, SymmetricNetworkAnswersMirroredInputsWithMirroredOutputs) {
    struct Case {
        Architecture architecture;
        const char* clamps;  // each neuron with its mirror
    };
    // The clamps must be symmetric as well: with 8 neurons, neuron 1 mirrors neuron 5, so both are
    // held at 0.25. Clamping one of them would break the symmetry under test.
    const Case cases[] = {
        {architecture(6), ""},
        {architecture(4, selection("left-eye,right-eye,axis,push"), 3, true, {0.5, -1, 0.5, -1}), ""},
        {architecture(8, selection("touch,axis"), 2, true), "1=0.25,5=0.25"},
        {architecture(2, selection("right-push,left-push,eyes"), 1, true), ""},
    };
    // The halves sum their terms in other orders: a float's rounding apart.
    constexpr double outputTolerance = 1e-6;
    // Taken by value because the next line sets the symmetric flag, which the first case leaves
    // unset.
    for (Case c : cases) {
        c.architecture.symmetric = true;
        SCOPED_TRACE(c.architecture.neurons);
        const auto left = CtrnnController::fromParameters(c.architecture, randomParameters(c.architecture, 8));
        left->setLesion(Lesion::parse("", c.clamps));
        // Cloned after the lesion is set, as both networks need the same clamps for the comparison
        // to hold.
        const auto right = left->clone();
        const std::size_t n = left->neuronCount();
        // With 8 neurons, 1 maps to 5 and 6 maps to 2, the same pairing that mirrorOf uses.
        const auto twin = [n](std::size_t i) { return i < n / 2 ? i + n / 2 : i - n / 2; };
        std::mt19937 random(9);
        // The states carry over from step to step, so 60 steps would also expose a small asymmetry
        // that builds up with time.
        for (int step = 0; step < 60; ++step) {
            const std::vector<float> x = randomInputs(random);
            feed(*left, x);
            feed(*right, mirroredInputs(x));
            for (int o = 0; o < 5; ++o)
                ASSERT_NEAR(left->outputs[static_cast<std::size_t>(o)],
                            right->outputs[static_cast<std::size_t>(Agent::mirroredOutput(o))], outputTolerance)
                    << "output " << o << ", step " << step;
            for (std::size_t i = 0; i < n; ++i) {
                // States and firing rates are doubles and are held to a tighter tolerance than the
                // float outputs.
                ASSERT_NEAR(left->neuronStates()[i], right->neuronStates()[twin(i)], 1e-9) << i;
                ASSERT_NEAR(left->neuronFiring()[i], right->neuronFiring()[twin(i)], 1e-9) << i;
            }
        }
    }

    // The same check finds one number out of place: the check has teeth.
    const Architecture a = architecture(4, {}, 1, true);
    Weights w = CtrnnController::fromParameters(a, randomParameters(a, 8))->weights();
    // Shifts what neuron 1 gets from input 20 and leaves the mirrored weight as it was.
    w.sensorWeights[1 * 35 + 20] += 0.5;
    // The weights are no longer symmetric, and a symmetric architecture would refuse them. A plain
    // one of the same size takes the same arrays.
    const Architecture plain = architecture(4);
    CtrnnController left(plain, w);
    CtrnnController right(plain, w);
    std::mt19937 random(9);
    double largest = 0.0;
    for (int step = 0; step < 60; ++step) {
        const std::vector<float> x = randomInputs(random);
        feed(left, x);
        feed(right, mirroredInputs(x));
        for (int o = 0; o < 5; ++o) {
            largest = std::max(largest, std::fabs(static_cast<double>(left.outputs[static_cast<std::size_t>(o)]) -
                                                  right.outputs[static_cast<std::size_t>(Agent::mirroredOutput(o))]));
        }
    }
    // The difference must pass 0.0001, a hundred times the tolerance, so that rounding cannot
    // account for it.
    EXPECT_GT(largest, 100 * outputTolerance);
}

// Checks the mapping between the parameter vector and the weights in both directions, then moves
// each parameter in turn to see which weights follow it.
TEST(CtrnnControllerTest, ParametersRoundTripAndEachNamesItsNumbers) {
    for (const Architecture& a :
         {architecture(3), architecture(2, {30, 31}, 2), architecture(4, selection("eyes,axis"), 1, true),
          architecture(2, {}, 5, true), architecture(6, selection("touch,push"), 1, true)}) {
        SCOPED_TRACE(std::to_string(a.neurons) + (a.symmetric ? " symmetric" : ""));
        const std::vector<double> p = randomParameters(a, 10);
        const auto controller = CtrnnController::fromParameters(a, p);
        ASSERT_EQ(controller->parameterCount(), genomeLength(a));
        EXPECT_EQ(controller->parameters(), p);
        // Rebuilds the network from its weights instead of its parameters, so the parameters have
        // to be gathered back out of the arrays.
        EXPECT_EQ(CtrnnController(a, controller->weights()).parameters(), p);
        // One past the last parameter has an empty name instead of an error.
        EXPECT_EQ(controller->parameterName(p.size()), "");

        const std::size_t free = static_cast<std::size_t>(a.symmetric ? a.neurons / 2 : a.neurons);
        for (std::size_t k = 0; k < p.size(); ++k) {
            // Only the taus, which come first, have a lower bound: the Euler step, below which a
            // network is refused. The other numbers may take any finite value.
            EXPECT_EQ(controller->lowerBound(k), k < free ? controller->eulerStep() : -inf) << k;
            EXPECT_EQ(controller->upperBound(k), inf) << k;
        }

        // Moving one parameter moves its own number and, in a symmetric
        // network, that number's mirror image; nothing else.
        const std::vector<int>& inputs = controller->selectedInputs();
        // Uses the spelled-out inputs, so the slots carry input indices as parameterName does.
        const auto base = slotsOf(controller->weights(), a.neurons, inputs);
        std::set<Slot> reached;
        for (std::size_t k = 0; k < p.size(); ++k) {
            std::vector<double> q = p;
            // Moves upwards, so a tau stays above its lower bound and the changed network can
            // still be built.
            q[k] += 0.25;
            const auto moved = slotsOf(CtrnnController::fromParameters(a, q)->weights(), a.neurons, inputs);
            std::set<Slot> changed;
            for (std::size_t s = 0; s < base.size(); ++s) {
                // Exact comparison is intended: a number the parameter does not reach must come
                // out identical.
                if (moved[s].second != base[s].second) changed.insert(base[s].first);
            }
            const auto named = std::find_if(changed.begin(), changed.end(), [&](const Slot& s) {
                return nameOf(s) == controller->parameterName(k);
            });
            ASSERT_NE(named, changed.end()) << controller->parameterName(k) << " did not change";
            const Slot own = *named;
            std::set<Slot> expected = {own};
            // The mirror of a neuron lies in the other half, so a weight has a separate partner.
            // The bias of the output that mirrors itself is its own partner, and the set then
            // keeps one entry.
            if (a.symmetric) expected.insert(mirrorOf(own, a.neurons));
            EXPECT_EQ(changed, expected) << controller->parameterName(k);
            reached.insert(changed.begin(), changed.end());
        }
        // Between them the parameters reach every number.
        EXPECT_EQ(reached.size(), base.size());
    }
}

TEST(CtrnnControllerTest, WithParametersKeepsArchitectureAndLesionAndStartsAfresh) {
    const Architecture a = architecture(4, selection("eyes,axis"), 2, false, {0.25, -0.5, 1, 0});
    const auto original = CtrnnController::fromParameters(a, randomParameters(a, 11));
    original->setLesion(Lesion::parse("axis", "1=0.25"));
    std::mt19937 random(12);
    for (int step = 0; step < 20; ++step) feed(*original, randomInputs(random));
    // Makes sure the run has moved the states; otherwise the later checks for a fresh start would
    // pass without testing anything.
    ASSERT_NE(statesOf(*original), a.initialState);

    const std::vector<double> q = randomParameters(a, 13);
    // Called through the base class, as code that knows only parametric controllers would do it.
    const ParametricController& asParametric = *original;
    const auto made = asParametric.withParameters(q);
    const auto* built = dynamic_cast<const CtrnnController*>(made.get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->parameters(), q);
    EXPECT_EQ(built->architecture().neurons, 4);
    EXPECT_EQ(built->architecture().inputs, a.inputs);
    EXPECT_EQ(built->architecture().substeps, 2);
    EXPECT_FALSE(built->architecture().symmetric);
    EXPECT_EQ(built->architecture().initialState, a.initialState);
    EXPECT_EQ(built->lesion(), original->lesion());
    std::vector<double> expectedStates = a.initialState;
    EXPECT_EQ(statesOf(*built), expectedStates);
    // Neuron 1 is clamped, so the new controller reports the clamp value before its first step,
    // although its state starts at -0.5.
    EXPECT_EQ(built->neuronFiring()[1], 0.25);
    // The input buffer holds all 35 inputs even though this network reads only 15 of them.
    EXPECT_EQ(built->inputs, std::vector<float>(35, 0.0f));
    EXPECT_EQ(built->outputs, std::vector<float>(5, 0.0f));

    const auto copy = original->copy();
    EXPECT_EQ(copy->parameters(), original->parameters());
    EXPECT_EQ(copy->lesion(), original->lesion());
    // copy keeps the parameters and the lesion but not the progress of the run: the states are
    // back at the initial ones.
    EXPECT_EQ(statesOf(*copy), expectedStates);

    std::vector<double> shorter = q;
    shorter.pop_back();
    EXPECT_NE(refusal([&] { original->withParameters(shorter); })
                  .find("CtrnnController: expected " + std::to_string(q.size()) + " parameters, got " +
                        std::to_string(q.size() - 1)),
              std::string::npos);
    std::vector<double> bad = q;
    // Parameters 0 to 3 are the taus of the four neurons, so parameter 5 is the bias of neuron 1.
    bad[5] = nan;
    EXPECT_NE(refusal([&] { original->withParameters(bad); }).find("parameter 5 (bias[1]) is not finite"),
              std::string::npos);
    bad = q;
    // With 2 substeps the Euler step is 0.01, so a tau of 0.005 is too small although it is
    // positive.
    bad[2] = 0.005;
    const std::string message = refusal([&] { original->withParameters(bad); });
    EXPECT_NE(message.find("parameter 2 (tau[2]) is 0.005, below its lower bound 0.01"), std::string::npos)
        << message;
}

TEST(CtrnnControllerTest, ClampedNeuronsFireTheirClampValueAndKeepTheirState) {
    const Architecture a = architecture(5, {}, 2, false, {0.5, -0.5, 0.25, 1, -1});
    CtrnnController controller(a, randomWeights(a, 14));
    // Neuron 0 is held at 0.8. Neuron 3 is given no value and is held at 0.
    controller.setLesion(Lesion::parse("", "0=0.8,3"));
    // The clamp shows in the firing rates as soon as the lesion is set, with no step in between.
    EXPECT_EQ(controller.neuronFiring()[0], 0.8);
    EXPECT_EQ(controller.neuronFiring()[3], 0.0);
    std::mt19937 random(15);
    for (int step = 0; step < 30; ++step) {
        feed(controller, randomInputs(random));
        ASSERT_EQ(controller.neuronFiring()[0], 0.8);
        ASSERT_EQ(controller.neuronFiring()[3], 0.0);
    }
    // The state of a clamped neuron stands still while the network runs; it is still the initial
    // 0.5, while the unclamped neuron 1 has moved on.
    EXPECT_EQ(controller.neuronStates()[0], 0.5);
    EXPECT_EQ(controller.neuronStates()[3], 1.0);
    EXPECT_NE(controller.neuronStates()[1], -0.5);

    // Out of range: refused, and the old clamps stay.
    const std::string message = refusal([&] { controller.setLesion(Lesion::parse("", "5")); });
    EXPECT_NE(message.find("neuron 5 is out of range: the network has 5 neurons (0 to 4)"), std::string::npos)
        << message;
    // A refused lesion must leave nothing half applied: both the stored lesion and the firing
    // rates are those from before the call.
    EXPECT_EQ(controller.lesion(), Lesion::parse("", "0=0.8,3"));
    EXPECT_EQ(controller.neuronFiring()[0], 0.8);

    // Lifted: the neurons fire from their states again, as an unclamped
    // network does.
    const std::vector<double> states = statesOf(controller);
    // An empty lesion lifts the clamps, and the firing rates are worked out from the states at
    // once.
    controller.setLesion(Lesion());
    // The same architecture and seed give the same weights, so equal states must lead to equal
    // firing rates.
    CtrnnController unclamped(a, randomWeights(a, 14));
    unclamped.setStates(states);
    EXPECT_EQ(firingOf(controller), firingOf(unclamped));
    EXPECT_NE(controller.neuronFiring()[0], 0.8);
}

// Compares a used and reset controller with a new one that has the same lesion. The lesion is a
// setting and not part of the run, so a reset keeps it.
TEST(CtrnnControllerTest, ResetStateReturnsToTheStateOfANewController) {
    const Architecture a = architecture(3, {}, 3, false, {0.5, -0.25, 2});
    const Weights w = randomWeights(a, 16);
    CtrnnController used(a, w);
    used.setLesion(Lesion::parse("eyes", "2=0.5"));
    std::mt19937 random(17);
    for (int step = 0; step < 25; ++step) feed(used, randomInputs(random));
    used.resetState();

    CtrnnController fresh(a, w);
    fresh.setLesion(used.lesion());
    EXPECT_EQ(statesOf(used), a.initialState);
    EXPECT_EQ(firingOf(used), firingOf(fresh));
    // The saved form covers the inputs and outputs as well as the neurons, so a leftover from the
    // 25 steps would show here.
    StateBuffer usedState, freshState;
    used.saveState(usedState);
    fresh.saveState(freshState);
    EXPECT_EQ(usedState.numbers(), freshState.numbers());
    EXPECT_EQ(used.lesion(), Lesion::parse("eyes", "2=0.5"));
    // Runs both controllers on with the same inputs, which would reveal anything left over that
    // the saved numbers do not include.
    for (int step = 0; step < 10; ++step) {
        const std::vector<float> x = randomInputs(random);
        feed(used, x);
        feed(fresh, x);
        ASSERT_EQ(used.outputs, fresh.outputs);
        ASSERT_EQ(statesOf(used), statesOf(fresh));
    }
}

TEST(CtrnnControllerTest, SetStatesChecksItsNumbers) {
    CtrnnController controller(architecture(4), randomWeights(architecture(4), 18));
    EXPECT_NE(refusal([&] { controller.setStates({1, 2, 3}); }).find("the states must hold 4 numbers, got 3"),
              std::string::npos);
    EXPECT_NE(refusal([&] { controller.setStates({1, nan, 3, 4}); }).find("state 1 is not finite"),
              std::string::npos);
    // The refused list began with a valid 1, yet neuron 0 is still at 0: the numbers are checked
    // before one of them is stored.
    EXPECT_EQ(statesOf(controller), std::vector<double>(4, 0.0));
    controller.setStates({1, 2, 3, 4});
    EXPECT_EQ(statesOf(controller), (std::vector<double>{1, 2, 3, 4}));
}

TEST(CtrnnControllerTest, ControllerStateSavesAndRestoresTheNeurons) {
    const Architecture a = architecture(5, {}, 2);
    CtrnnController controller(a, randomWeights(a, 19));
    std::mt19937 random(20);
    for (int step = 0; step < 10; ++step) feed(controller, randomInputs(random));
    StateBuffer saved;
    controller.saveState(saved);
    // 45 numbers for a network with 35 inputs, 5 outputs and 5 neurons. Weights are not among
    // them, so a state can be restored only into a network built with the same ones.
    EXPECT_EQ(saved.size(), 35u + 5u + 5u);
    const std::vector<double> states = statesOf(controller);
    const std::vector<double> firing = firingOf(controller);
    const std::vector<float> x = randomInputs(random);
    feed(controller, x);
    // The answer to the step after the save, which the restored network has to reproduce.
    const std::vector<float> expected = controller.outputs;

    CtrnnController other(a, randomWeights(a, 19));
    // Reading must begin at the first number, while the buffer was last used for writing.
    saved.rewind();
    other.restoreState(saved);
    // Restoring has to use up exactly what was saved. A number too many or too few would put
    // whatever follows in a shared buffer out of place.
    EXPECT_EQ(saved.position(), saved.size());
    EXPECT_EQ(statesOf(other), states);
    EXPECT_EQ(firingOf(other), firing);
    feed(other, x);
    EXPECT_EQ(other.outputs, expected);
}

TEST(CtrnnControllerTest, RestoredWorldWithANetworkRepeatsTheRunToTheBit) {
    const auto file = CtrnnController::load(ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt");
    // Steps the world and hashes it after each step, so two runs agree only if they match all the
    // way and not just at the end. The neuron states are added explicitly to bring the network
    // into the comparison.
    const auto run = [](OrbilonWorld& world, int steps) {
        StateHash hash;
        for (int i = 0; i < steps; ++i) {
            world.step();
            hash.add(world);
            const Controller& c = world.agent().decisionMaker();
            for (std::size_t k = 0; k < c.neuronCount(); ++k) hash.add(c.neuronStates()[k]);
        }
        return hash.value();
    };
    // Each world gets its own clone, since a network carries state that two worlds must not share.
    OrbilonWorld world(file->clone());
    // Brings the world to step 300, so the state saved next is not the initial one. The hash is
    // not needed here.
    run(world, 300);
    StateBuffer saved;
    world.saveState(saved);
    const std::vector<double> statesThen = statesOf(world.agent().decisionMaker());
    const std::uint64_t expected = run(world, 600);
    // The network must have moved on since the save; otherwise a restore that skipped its states
    // could go unnoticed.
    EXPECT_NE(statesOf(world.agent().decisionMaker()), statesThen);

    // A world whose network is elsewhere in its run.
    OrbilonWorld other(file->clone());
    // Restoring has to overwrite a state that is neither new nor the saved one.
    run(other, 50);
    ASSERT_TRUE(other.restoreState(saved));
    EXPECT_EQ(statesOf(other.agent().decisionMaker()), statesThen);
    EXPECT_EQ(run(other, 600), expected);
    // The same buffer serves a second time, now to take the first world back from step 900 to step
    // 300.
    ASSERT_TRUE(world.restoreState(saved));
    EXPECT_EQ(run(world, 600), expected);
}

TEST(CtrnnControllerTest, WorldStepsWithANetworkAllocateNothing) {
    // An odd number of neurons, a partial choice of inputs and several substeps, in contrast to
    // the ten-neuron network from the file with all inputs and one substep.
    const Architecture odd = architecture(7, selection("eyes,axis"), 3, false, {});
    auto clamped = std::make_unique<CtrnnController>(odd, randomWeights(odd, 21));
    // An input lesion and a clamp are set so that handling them is covered by the allocation count
    // too.
    clamped->setLesion(Lesion::parse("axis", "2=0.5"));
    std::vector<std::unique_ptr<Controller>> controllers;
    controllers.push_back(CtrnnController::load(ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt"));
    controllers.push_back(std::move(clamped));
    for (auto& controller : controllers) {
        OrbilonWorld world(std::move(controller));
        // One step before counting starts, so that memory taken once on first use is not held
        // against the later steps.
        world.step();
        // The counter is running, so only the difference across the 1000 steps matters.
        const std::uint64_t before = AllocationCounter::allocations();
        for (int i = 0; i < 1000; ++i) world.step();
        EXPECT_EQ(AllocationCounter::allocations() - before, 0u);
    }
}

}  // namespace orbilon
