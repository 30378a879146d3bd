/*
 * Runs a continuous-time recurrent network as a controller, and converts it to and from a flat
 * parameter list and a text file. The constructor checks the shape and the numbers, then prepare()
 * lays the weights out in padded columns that compute() sums two neurons at a time. A step turns
 * inputs into currents, moves the states through the Euler substeps and reads the outputs off the
 * firing. Between calls `firing` must match the states and the clamps, so the methods that change
 * either finish with updateFiring(). A symmetric network keeps full arrays, but its parameter list
 * covers one half and mirror() fills the other.
 */
#include <orbilon/scenario/CtrnnController.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <orbilon/model/ModelConstants.h>
#include <orbilon/model/StateBuffer.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/NumberText.h>
#include <orbilon/scenario/TextLines.h>

namespace orbilon {

namespace {

constexpr int allInputs = Agent::inputCount;
// The outputs padded to whole pairs.
constexpr std::size_t outputPad = 6;

// Two doubles side by side: every neuron's sum gets its terms in the same
// order as it would alone, two neurons at a time.
using Pair = double __attribute__((vector_size(16)));

// The step's arrays hold whole pairs and come from operator new, which aligns
// them to a pair: a pair is then one aligned load or store.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= sizeof(Pair), "pairs must be aligned");

// The memcpy reads two doubles without breaking the aliasing rules. The alignment promise holds at
// even indices of a heap array, so callers advance in steps of 2; an odd index would be undefined
// behaviour.
inline Pair loadPair(const double* p) {
    Pair v;
    std::memcpy(&v, __builtin_assume_aligned(p, sizeof(Pair)), sizeof v);
    return v;
}

inline void storePair(double* p, Pair v) { std::memcpy(__builtin_assume_aligned(p, sizeof(Pair)), &v, sizeof v); }

// As many pairs of sums as stay in registers through a pass over the rows.
constexpr std::size_t blockPairs = 8;

// out[i] = sum over r of columns[r * stride + i] * values[r], r ascending from
// 0, for the 2 * Pairs entries from `columns`' first.
template <std::size_t Pairs>
void sumBlock(const double* columns, std::size_t stride, const double* values, std::size_t count,
              double* out) {
    // The sums stay in local variables for the whole pass and reach `out` once at the end. With a
    // count of 0 the result is all zeros.
    Pair sum[Pairs] = {};
    for (std::size_t r = 0; r < count; ++r, columns += stride) {
        // One source value feeds both lanes, because a pair holds two targets of the same source,
        // not two sources of one target.
        const Pair v = {values[r], values[r]};
#pragma GCC unroll 8
        for (std::size_t b = 0; b < Pairs; ++b) sum[b] += loadPair(columns + 2 * b) * v;
    }
#pragma GCC unroll 8
    for (std::size_t b = 0; b < Pairs; ++b) storePair(out + 2 * b, sum[b]);
}

// Bit j set: inputs[j] is neither +0 nor -0 (a NaN counts as set).
std::uint64_t nonzeroInputs(const float* inputs, std::size_t count) {
    // One bit per input limits count to 64; a larger shift would be undefined.
    std::uint64_t mask = 0;
    std::size_t j = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; j + 4 <= count; j += 4) {
        // The comparison is true for a NaN, as != is in the loop below. Its four lanes become bits
        // 0 to 3: inputs 4 to 7 holding 0, 2, 0, 1 give binary 1010, which is 10, and the shift by
        // 4 makes it 160, bits 5 and 7.
        const int four = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(inputs + j), zero));
        mask |= static_cast<std::uint64_t>(four) << j;
    }
#endif
    // Takes what is left after the groups of four, or everything without SSE2: of 35 inputs, 0 to
    // 31 go in fours and 32 to 34 come here.
    for (; j < count; ++j) mask |= static_cast<std::uint64_t>(inputs[j] != 0.0f) << j;
    return mask;
}

// The sums over the inputs, in ascending order, of columns[start[j] + i] *
// inputs[j] widened to double, for the inputs j whose bits `rows` has set.
// The network leaves out its inputs that are 0: their terms are +0 or -0 (the
// weights are finite), and adding either to a sum that started at +0 leaves
// it as it was.
template <std::size_t Pairs>
void sumInputBlock(const double* columns, const std::size_t* start, std::uint64_t rows, const float* inputs,
                   double* out) {
    Pair sum[Pairs] = {};
    // rows & (rows - 1) clears the lowest set bit, so the inputs come in ascending order: binary
    // 101000 gives j = 3, then 5. The loop condition also keeps 0 away from __builtin_ctzll, whose
    // result is undefined there.
    for (; rows != 0; rows &= rows - 1) {
        const int j = __builtin_ctzll(rows);
        const double value = static_cast<double>(inputs[j]);
        const Pair v = {value, value};
        const double* column = columns + start[j];
#pragma GCC unroll 8
        for (std::size_t b = 0; b < Pairs; ++b) sum[b] += loadPair(column + 2 * b) * v;
    }
#pragma GCC unroll 8
    for (std::size_t b = 0; b < Pairs; ++b) storePair(out + 2 * b, sum[b]);
}

// Expands the indices 0 to N - 1 into sumBlock<1> to sumBlock<N>. Entry k therefore handles k + 1
// pairs, and each size has its own loops with a constant bound that can be unrolled.
template <std::size_t... Pairs>
constexpr auto blocksOf(std::index_sequence<Pairs...>) {
    return std::array<decltype(&sumBlock<1>), sizeof...(Pairs)>{&sumBlock<Pairs + 1>...};
}

template <std::size_t... Pairs>
constexpr auto inputBlocksOf(std::index_sequence<Pairs...>) {
    return std::array<decltype(&sumInputBlock<1>), sizeof...(Pairs)>{&sumInputBlock<Pairs + 1>...};
}

// Blocks of 1 to blockPairs pairs, by their number less one.
constexpr auto blocks = blocksOf(std::make_index_sequence<blockPairs>());
constexpr auto inputBlocks = inputBlocksOf(std::make_index_sequence<blockPairs>());

// The sums of `width` entries (even), a block of pairs at a time; a network
// of up to 2 * blockPairs neurons takes one block.
inline void weightedSums(const double* columns, std::size_t stride, std::size_t width, const double* values,
                         std::size_t count, double* out) {
    // The loop leaves the last block to the call after it, even a full one: width 16 uses
    // blocks[7] once, width 20 uses blocks[7] and then blocks[1] for the remaining 4 entries. The
    // width must be at least 2, as 0 would index in front of the table.
    std::size_t i = 0;
    for (; width - i > 2 * blockPairs; i += 2 * blockPairs)
        blocks[blockPairs - 1](columns + i, stride, values, count, out + i);
    blocks[(width - i) / 2 - 1](columns + i, stride, values, count, out + i);
}

inline void inputSums(const double* columns, std::size_t width, const std::size_t* start, std::uint64_t rows,
                      const float* inputs, double* out) {
    // Split as in weightedSums(). Advancing `columns` by i is enough to shift every input's
    // column, because `start` holds offsets relative to that pointer.
    std::size_t i = 0;
    for (; width - i > 2 * blockPairs; i += 2 * blockPairs)
        inputBlocks[blockPairs - 1](columns + i, start, rows, inputs, out + i);
    inputBlocks[(width - i) / 2 - 1](columns + i, start, rows, inputs, out + i);
}

// Gives 0.5 at 0. For a very negative z the exp overflows to infinity and the quotient is 0, so no
// range check is needed.
inline double logistic(double z) { return 1.0 / (1.0 + std::exp(-z)); }

// For values already known not to be negative: -1 would turn into a huge size.
std::size_t count(int n) { return static_cast<std::size_t>(n); }

// Starts every refusal; a file's message has the file's name in its place.
const std::string refusalStart = "CtrnnController: ";

// The common prefix lets read() recognise these messages and put the file's name in its place.
[[noreturn]] void refuse(const std::string& problem) { throw std::invalid_argument(refusalStart + problem); }

void requireSize(const std::vector<double>& values, std::size_t size, const char* what) {
    if (values.size() != size)
        refuse(std::string(what) + " must hold " + std::to_string(size) + " numbers, got " +
               std::to_string(values.size()));
}

void requireFinite(const std::vector<double>& values, const char* what) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i])) refuse(std::string(what) + " " + std::to_string(i) + " is not finite");
    }
}

// An empty list stands for all inputs. The expanded list is ascending, as checkShape() demands of
// a chosen one.
std::vector<int> selectionOf(const std::vector<int>& inputs) {
    if (inputs.empty()) {
        std::vector<int> all;
        for (int j = 0; j < allInputs; ++j) all.push_back(j);
        return all;
    }
    return inputs;
}

// Needs substeps of at least 1, which checkShape() or countFrom() ensures first. A world step of
// 0.02 with 4 substeps gives 0.005.
double eulerStepOf(int substeps) { return worldTimeStep / static_cast<double>(substeps); }

// Where each free number of the genome lies, as (name, index into one of
// the arrays); a symmetric network lists only the first half's.
struct Entry {
    enum Array { tau, bias, gain, sensor, weight, output, outputBias } array;
    std::size_t index;
};

// This order defines the parameter list: parameters(), fromParameters(), parameterName() and
// lowerBound() all depend on it, so a change here gives existing parameter vectors another
// meaning. With 2 neurons and 35 inputs a network has 6 + 70 + 4 + 10 + 5 = 95 entries, a
// symmetric one 3 + 35 + 2 + 5 + 3 = 48.
std::vector<Entry> genomeOf(const CtrnnController::Architecture& a, std::size_t inputs) {
    const std::size_t n = count(a.neurons);
    const std::size_t free = a.symmetric ? n / 2 : n;
    std::vector<Entry> entries;
    for (auto array : {Entry::tau, Entry::bias, Entry::gain}) {
        for (std::size_t i = 0; i < free; ++i) entries.push_back({array, i});
    }
    // Both matrices store one row per receiving neuron, so the first free * inputs (or free * n)
    // numbers are the complete rows of the free neurons, with sources from both halves.
    for (std::size_t i = 0; i < free * inputs; ++i) entries.push_back({Entry::sensor, i});
    for (std::size_t i = 0; i < free * n; ++i) entries.push_back({Entry::weight, i});
    if (a.symmetric) {
        // Outputs 2 and 3 mirror 0 and 1; output 4 mirrors itself.
        for (std::size_t i = 0; i < 2 * n; ++i) entries.push_back({Entry::output, i});
        // Output 4's row starts at 4 * n, and its first half is enough, since a neuron and its
        // mirror have the same weight to this output.
        for (std::size_t j = 0; j < free; ++j) entries.push_back({Entry::output, 4 * n + j});
        for (std::size_t o : {0, 1, 4}) entries.push_back({Entry::outputBias, o});
    } else {
        for (std::size_t i = 0; i < 5 * n; ++i) entries.push_back({Entry::output, i});
        for (std::size_t o = 0; o < 5; ++o) entries.push_back({Entry::outputBias, o});
    }
    return entries;
}

// Returns a reference that is const when w is, so one mapping serves reading in parameters() and
// writing in fromParameters(). The last case is returned after the switch so that every path
// returns something.
template <class W>
auto& slotOf(W& w, const Entry& e) {
    switch (e.array) {
        case Entry::tau: return w.tau[e.index];
        case Entry::bias: return w.bias[e.index];
        case Entry::gain: return w.gain[e.index];
        case Entry::sensor: return w.sensorWeights[e.index];
        case Entry::weight: return w.weights[e.index];
        case Entry::output: return w.outputWeights[e.index];
        case Entry::outputBias: break;
    }
    return w.outputBias[e.index];
}

std::string nameOf(const Entry& e, std::size_t neurons, const std::vector<int>& selected) {
    const std::size_t inputs = selected.size();
    const auto pair = [](const char* what, std::size_t a, std::size_t b) {
        return std::string(what) + "[" + std::to_string(a) + "][" + std::to_string(b) + "]";
    };
    switch (e.array) {
        case Entry::tau: return "tau[" + std::to_string(e.index) + "]";
        case Entry::bias: return "bias[" + std::to_string(e.index) + "]";
        case Entry::gain: return "gain[" + std::to_string(e.index) + "]";
        case Entry::sensor:
            // The column is shown as the input's own index, not its place in the selection: with
            // inputs 3 and 7, entry 3 is row 1, place 1, and is named sensor_weight[1][7].
            return pair("sensor_weight", e.index / inputs, count(selected[e.index % inputs]));
        case Entry::weight: return pair("weight", e.index / neurons, e.index % neurons);
        case Entry::output: return pair("output_weight", e.index / neurons, e.index % neurons);
        case Entry::outputBias: break;
    }
    return "output_bias[" + std::to_string(e.index) + "]";
}

// Fills every mirrored number of a symmetric network from its first half.
void mirror(CtrnnController::Weights& w, std::size_t n, const std::vector<int>& selected) {
    const std::size_t half = n / 2;
    const std::size_t inputs = selected.size();
    std::vector<std::size_t> mirroredPlace(inputs);
    for (std::size_t m = 0; m < inputs; ++m) {
        // The search must succeed: checkShape() has refused a symmetric network whose selection
        // lacks a mirror. A miss would give the place `inputs`, which lies in the next neuron's
        // row or past the end.
        const int other = Agent::mirroredInput(selected[m]);
        mirroredPlace[m] = count(static_cast<int>(
            std::find(selected.begin(), selected.end(), other) - selected.begin()));
    }
    // Swaps the halves: with 6 neurons, 1 becomes 4 and 4 becomes 1.
    const auto mirrorNeuron = [half](std::size_t j) { return j < half ? j + half : j - half; };
    for (std::size_t i = 0; i < half; ++i) {
        const std::size_t twin = i + half;
        w.tau[twin] = w.tau[i];
        w.bias[twin] = w.bias[i];
        w.gain[twin] = w.gain[i];
        // The twin gets the same weight from the mirrored input, so swapping the two sides of the
        // input swaps the currents of the two neurons.
        for (std::size_t m = 0; m < inputs; ++m)
            w.sensorWeights[twin * inputs + mirroredPlace[m]] = w.sensorWeights[i * inputs + m];
        // Both ends of a connection are mirrored. With 4 neurons the weight from 3 to 0 is copied
        // to the one from 1 to 2: index 3 goes to index 2 * 4 + 1 = 9.
        for (std::size_t j = 0; j < n; ++j)
            w.weights[twin * n + mirrorNeuron(j)] = w.weights[i * n + j];
    }
    for (std::size_t o : {0, 1}) {
        const auto twin = count(Agent::mirroredOutput(static_cast<int>(o)));
        for (std::size_t j = 0; j < n; ++j)
            w.outputWeights[twin * n + mirrorNeuron(j)] = w.outputWeights[o * n + j];
        w.outputBias[twin] = w.outputBias[o];
    }
    // This output is its own mirror, so its row is completed within itself and its bias needs no
    // copy.
    for (std::size_t j = 0; j < half; ++j) w.outputWeights[4 * n + j + half] = w.outputWeights[4 * n + j];
}

}  // namespace

CtrnnController::CtrnnController(const Architecture& architecture, const Weights& weights)
    : ParametricController(allInputs, outputSize),
      shape(architecture),
      values(weights),
      selected(selectionOf(architecture.inputs)),
      step(0.0) {
    // The order matters: eulerStepOf() divides by the substeps that checkShape() has bounded,
    // checkValues() compares each tau with the step, checkSymmetry() indexes arrays whose sizes
    // are then known, and resetState() writes into the storage that prepare() makes.
    checkShape(shape, selected);
    step = eulerStepOf(shape.substeps);
    checkValues();
    if (shape.symmetric) checkSymmetry();
    prepare();
    resetState();
}

// Takes the shape and selection as arguments because fromParameters() needs the check before any
// controller exists. The arguments hide the members of the same names.
void CtrnnController::checkShape(const Architecture& shape, const std::vector<int>& selected) {
    if (shape.neurons < 1 || shape.neurons > maxNeurons)
        refuse("neurons must be 1 to " + std::to_string(maxNeurons) + ", got " + std::to_string(shape.neurons));
    if (shape.substeps < 1 || shape.substeps > maxSubsteps)
        refuse("substeps must be 1 to " + std::to_string(maxSubsteps) + ", got " +
               std::to_string(shape.substeps));
    for (std::size_t m = 0; m < selected.size(); ++m) {
        if (selected[m] < 0 || selected[m] >= allInputs)
            refuse("input " + std::to_string(selected[m]) + " is out of range: inputs are 0 to 34");
        // Strictly ascending order rules out duplicates and is what the binary search further down
        // relies on.
        if (m > 0 && selected[m] <= selected[m - 1])
            refuse("the inputs must be listed once each, in ascending order");
    }
    // An empty initial state is allowed and means that every neuron starts at 0.
    if (!shape.initialState.empty() && shape.initialState.size() != count(shape.neurons))
        refuse("the initial state must hold " + std::to_string(shape.neurons) + " numbers, got " +
               std::to_string(shape.initialState.size()));
    requireFinite(shape.initialState, "initial state");
    if (!shape.symmetric) return;
    if (shape.neurons % 2 != 0)
        refuse("a symmetric network needs an even number of neurons, got " + std::to_string(shape.neurons));
    for (int input : selected) {
        if (!std::binary_search(selected.begin(), selected.end(), Agent::mirroredInput(input)))
            refuse("a symmetric network must read both sides: input " + std::to_string(input) +
                   " is chosen, its mirror " + std::to_string(Agent::mirroredInput(input)) + " is not");
    }
}

// All sizes are checked before the numbers are used by index. Finite weights are also a condition
// for compute(), which leaves out inputs of 0: 0 times infinity would be NaN, not a term that can
// be dropped.
void CtrnnController::checkValues() const {
    const std::size_t n = count(shape.neurons);
    const std::size_t inputs = selected.size();
    requireSize(values.tau, n, "tau");
    requireSize(values.bias, n, "bias");
    requireSize(values.gain, n, "gain");
    requireSize(values.sensorWeights, n * inputs, "the sensor weights");
    requireSize(values.weights, n * n, "the weights");
    requireSize(values.outputWeights, outputSize * n, "the output weights");
    requireSize(values.outputBias, outputSize, "the output bias");
    requireFinite(values.tau, "tau");
    requireFinite(values.bias, "bias");
    requireFinite(values.gain, "gain");
    requireFinite(values.sensorWeights, "sensor weight");
    requireFinite(values.weights, "weight");
    requireFinite(values.outputWeights, "output weight");
    requireFinite(values.outputBias, "output bias");
    for (std::size_t i = 0; i < n; ++i) {
        // With tau at least as large as the step, the rate step / tau lies above 0 and not above
        // 1, so a substep moves a state towards its target and not beyond it. The test also rules
        // out a tau of 0 or less.
        if (!(values.tau[i] >= step))
            refuse("tau " + std::to_string(i) + " is " + formatNumber(values.tau[i]) +
                   ", below the Euler step " + formatNumber(step) + " (0.02 / " +
                   std::to_string(shape.substeps) + " substeps)");
    }
}

// Rebuilds the second half from the first in a copy and compares the two. The comparison is exact:
// a mirrored weight that differs in its last digit is refused.
void CtrnnController::checkSymmetry() const {
    Weights mirrored = values;
    mirror(mirrored, count(shape.neurons), selected);
    std::vector<double> initial = shape.initialState;
    const std::size_t half = count(shape.neurons) / 2;
    for (std::size_t i = 0; i < half && !initial.empty(); ++i) initial[i + half] = initial[i];
    if (initial != shape.initialState)
        refuse("a symmetric network's initial state must be the same for each neuron and its mirror");
    // A non-symmetric shape makes genomeOf() list every number; the symmetric one would list the
    // half that mirror() copies from, where no difference can show. The substeps and initial state
    // given here have no effect on the list.
    const std::vector<Entry> all = genomeOf({shape.neurons, shape.inputs, 1, false, {}}, selected.size());
    for (const Entry& e : all) {
        if (slotOf(mirrored, e) != slotOf(values, e))
            refuse("not mirror-symmetric: " + nameOf(e, count(shape.neurons), selected) + " is " +
                   formatNumber(slotOf(values, e)) + ", its mirror image gives " +
                   formatNumber(slotOf(mirrored, e)));
    }
}

// The step's storage, made once: columns of weights with every neuron (or
// output) of one input or neuron side by side, and the per-neuron numbers
// padded to whole pairs (the padding's sums, rate and state stay 0).
void CtrnnController::prepare() {
    const std::size_t n = count(shape.neurons);
    const std::size_t inputs = selected.size();
    // Rounds up to an even number: 5 neurons take 6 places, 6 neurons take 6.
    padded = n + n % 2;
    rate.assign(padded, 0.0);
    gains.assign(padded, 0.0);
    biases.assign(padded, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // The fraction of the way to its target that a state covers in one substep: a step of 0.02
        // and a tau of 0.1 give 0.2.
        rate[i] = step / values.tau[i];
        gains[i] = values.gain[i];
        biases[i] = values.bias[i];
    }
    sensorColumns.assign(inputs * padded, 0.0);
    inputStarts.assign(count(allInputs), 0);
    selectedMask = 0;
    for (std::size_t m = 0; m < inputs; ++m) {
        // Indexed by the input's own number, so that compute() can go from a bit to a column
        // directly. With inputs 3 and 7 and 5 neurons, input 7's column starts at 6. Inputs not
        // selected keep 0, which is column 0's start, so selectedMask has to filter them out.
        inputStarts[count(selected[m])] = m * padded;
        selectedMask |= std::uint64_t{1} << selected[m];
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t m = 0; m < inputs; ++m) sensorColumns[m * padded + i] = values.sensorWeights[i * inputs + m];
    }
    neuronColumns.assign(n * padded, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // Turns rows by receiver into columns by source: with 3 neurons, padded to 4, the weight
        // from 1 to 2 moves from index 2 * 3 + 1 = 7 to 1 * 4 + 2 = 6.
        for (std::size_t j = 0; j < n; ++j) neuronColumns[j * padded + i] = values.weights[i * n + j];
    }
    // Five outputs fill three pairs but for one place; that place stays 0 in every column and its
    // sum is not read.
    outputColumns.assign(n * outputPad, 0.0);
    for (std::size_t o = 0; o < count(outputSize); ++o) {
        for (std::size_t j = 0; j < n; ++j) outputColumns[j * outputPad + o] = values.outputWeights[o * n + j];
    }
    states.assign(padded, 0.0);
    firing.assign(padded, 0.0);
    decay.assign(padded, 0.0);
    current.assign(padded, 0.0);
    sums.assign(padded, 0.0);
    outputSums.assign(outputPad, 0.0);
    // Storage starts without clamps. A lesion is installed afterwards through setLesion(), which
    // reaches applyClamps().
    clamped.assign(n, 0);
    clampedFiring.assign(n, 0.0);
    heldNeurons.clear();
    heldStates.clear();
}

// Parameters and clamps stay in force: updateFiring() gives a clamped neuron its fixed firing
// again, whatever its initial state.
void CtrnnController::resetState() {
    std::fill(inputs.begin(), inputs.end(), 0.0f);
    std::fill(outputs.begin(), outputs.end(), 0.0f);
    const std::size_t n = count(shape.neurons);
    for (std::size_t i = 0; i < n; ++i) states[i] = shape.initialState.empty() ? 0.0 : shape.initialState[i];
    updateFiring();
}

// Both checks come before the copy, so a refused call leaves the states as they were. A clamped
// neuron takes its new state too, and integrate() then holds it there.
void CtrnnController::setStates(const std::vector<double>& newStates) {
    requireSize(newStates, count(shape.neurons), "the states");
    requireFinite(newStates, "state");
    std::copy(newStates.begin(), newStates.end(), states.begin());
    updateFiring();
}

void CtrnnController::updateFiring() {
    const std::size_t n = count(shape.neurons);
    const double* y = states.data();
    const double* g = gains.data();
    const double* b = biases.data();
    double* f = firing.data();
    // With clamps the neurons go one at a time, since the two of a pair may need different
    // treatment. A clamped neuron's firing ignores its state, gain and bias.
    if (!heldNeurons.empty()) {
        for (std::size_t j = 0; j < n; ++j) f[j] = clamped[j] ? clampedFiring[j] : logistic(g[j] * (y[j] + b[j]));
        return;
    }
    // logistic() taken apart, two neurons at a time but for exp; the
    // padding's firing comes out 1, and no sum reads it.
    double* e = decay.data();
    const Pair one = {1.0, 1.0};
    const std::size_t whole = n - n % 2;
    for (std::size_t i = 0; i < whole; i += 2) {
        // `decay` serves as scratch space here. The exponent is -(gain * (state + bias)), the same
        // operations in the same order as in the clamped branch, so that a free neuron fires alike
        // in both.
        storePair(e + i, -(loadPair(g + i) * (loadPair(y + i) + loadPair(b + i))));
        e[i] = std::exp(e[i]);
        e[i + 1] = std::exp(e[i + 1]);
        storePair(f + i, one / (one + loadPair(e + i)));
    }
    // An odd count leaves one neuron sharing its pair with the padding. The padding's exponential
    // is set to 0 instead of computed, which gives 1 / (1 + 0) = 1.
    if (whole < n) {
        storePair(e + whole, -(loadPair(g + whole) * (loadPair(y + whole) + loadPair(b + whole))));
        e[whole] = std::exp(e[whole]);
        e[whole + 1] = 0.0;
        storePair(f + whole, one / (one + loadPair(e + whole)));
    }
}

// One Euler step of every neuron's state from `sums` and `current`, two at a
// time; a clamped neuron's state is then put back as it was, so that clamped
// or not a network runs the one loop.
void CtrnnController::integrate() {
    double* y = states.data();
    // The states are saved anew at every substep, so a value from setStates() or restoreState() is
    // the one that is held.
    for (std::size_t k = 0; k < heldNeurons.size(); ++k) heldStates[k] = y[heldNeurons[k]];
    const double* r = rate.data();
    const double* s = sums.data();
    const double* c = current.data();
    for (std::size_t i = 0; i < padded; i += 2) {
        const Pair now = loadPair(y + i);
        // Moves the state by rate times its distance from the target, sum plus current: a state of
        // 1, a target of 3 and a rate of 0.2 give 1 + 0.2 * 2 = 1.4. The padding has rate 0 and
        // stays at 0.
        storePair(y + i, now + loadPair(r + i) * ((loadPair(s + i) + loadPair(c + i)) - now));
    }
    for (std::size_t k = 0; k < heldNeurons.size(); ++k) y[heldNeurons[k]] = heldStates[k];
}

// `firing` always belongs to the current states, so a step starts from it.
void CtrnnController::compute() {
    const std::size_t n = count(shape.neurons);
    // The mask drops inputs the network does not read; without it they would be added through
    // column 0's weights.
    const std::uint64_t rows = nonzeroInputs(inputs.data(), inputs.size()) & selectedMask;
    // The inputs do not change during a step, so their currents are worked out once and used in
    // every substep.
    inputSums(sensorColumns.data(), padded, inputStarts.data(), rows, inputs.data(), current.data());
    for (int k = 0; k < shape.substeps; ++k) {
        // The first substep uses the firing left by the previous call. Later ones refresh it
        // first, because integrate() has moved the states.
        if (k > 0) updateFiring();
        // All sums are taken from the old firing before any state moves, so the neurons advance
        // together and their order has no influence.
        weightedSums(neuronColumns.data(), padded, padded, firing.data(), n, sums.data());
        integrate();
    }
    // The outputs belong to the states after the last substep. This call also leaves `firing`
    // ready for the next step.
    updateFiring();
    weightedSums(outputColumns.data(), outputPad, outputPad, firing.data(), n, outputSums.data());
    for (std::size_t o = 0; o < count(outputSize); ++o) {
        const double out = logistic(outputSums[o] + values.outputBias[o]);
        // Written so that a NaN falls to 0.
        outputs[o] = out >= 0.0 ? static_cast<float>(out) : 0.0f;
    }
}

// The states follow the base class's inputs and outputs. Firing is left out because it can be
// derived, and clamps because they belong to the lesion.
void CtrnnController::saveState(StateBuffer& out) const {
    Controller::saveState(out);
    for (std::size_t i = 0; i < count(shape.neurons); ++i) out.put(states[i]);
}

// Reads in saveState()'s order and needs the same number of neurons. The firing is rebuilt with
// the clamps now in force, not those at the time of saving.
void CtrnnController::restoreState(const StateBuffer& in) {
    Controller::restoreState(in);
    for (std::size_t i = 0; i < count(shape.neurons); ++i) states[i] = in.take();
    updateFiring();
}

void CtrnnController::applyClamps(const std::vector<Lesion::Clamp>& clamps) {
    // Every clamp is checked before the first change, so a throw leaves the old clamps complete,
    // as setLesion() promises.
    for (const Lesion::Clamp& c : clamps) {
        if (c.neuron < 0 || c.neuron >= shape.neurons)
            throw std::invalid_argument("neuron " + std::to_string(c.neuron) + " is out of range: the network has " +
                                        std::to_string(shape.neurons) + " neurons (0 to " +
                                        std::to_string(shape.neurons - 1) + ")");
    }
    // The new list replaces the old one; an empty list frees all neurons and brings back the
    // paired path in updateFiring().
    std::fill(clamped.begin(), clamped.end(), 0);
    heldNeurons.clear();
    // If a neuron appears twice, the last firing counts. Its double entry in heldNeurons does no
    // harm, as the same state is saved and put back twice.
    for (const Lesion::Clamp& c : clamps) {
        clamped[count(c.neuron)] = 1;
        clampedFiring[count(c.neuron)] = c.firing;
        heldNeurons.push_back(count(c.neuron));
    }
    heldStates.assign(heldNeurons.size(), 0.0);
    // Makes the clamps count from the next step's first substep, which starts from the stored
    // firing.
    updateFiring();
}

// Copies shape, weights and lesion but not the running state: the copy starts from the initial
// state with inputs and outputs at 0.
std::unique_ptr<CtrnnController> CtrnnController::clone() const {
    auto copy = std::make_unique<CtrnnController>(shape, values);
    copy->setLesion(lesion());
    return copy;
}

std::size_t CtrnnController::parameterCount() const { return genomeOf(shape, selected.size()).size(); }

// A symmetric network gives just its free numbers; fromParameters() with the same shape restores
// the rest.
std::vector<double> CtrnnController::parameters() const {
    std::vector<double> result;
    for (const Entry& e : genomeOf(shape, selected.size())) result.push_back(slotOf(values, e));
    return result;
}

std::unique_ptr<CtrnnController> CtrnnController::fromParameters(const Architecture& architecture,
                                                                 const std::vector<double>& parameters) {
    const std::vector<int> chosen = selectionOf(architecture.inputs);
    // Checked before the genome is listed, since the neuron count sets the array sizes and
    // mirror() needs an even count and both sides of the inputs.
    checkShape(architecture, chosen);
    const std::vector<Entry> entries = genomeOf(architecture, chosen.size());
    if (parameters.size() != entries.size())
        refuse("expected " + std::to_string(entries.size()) + " parameters, got " +
               std::to_string(parameters.size()));
    const std::size_t n = count(architecture.neurons);
    Weights w;
    w.tau.assign(n, 0.0);
    w.bias.assign(n, 0.0);
    w.gain.assign(n, 0.0);
    w.sensorWeights.assign(n * chosen.size(), 0.0);
    w.weights.assign(n * n, 0.0);
    w.outputWeights.assign(outputSize * n, 0.0);
    w.outputBias.assign(outputSize, 0.0);
    // For a symmetric shape the places without an entry are still 0 after this loop, and mirror()
    // fills them. Whether the numbers are finite and each tau is large enough is left to the
    // constructor.
    for (std::size_t k = 0; k < entries.size(); ++k) slotOf(w, entries[k]) = parameters[k];
    if (architecture.symmetric) mirror(w, n, chosen);
    return std::make_unique<CtrnnController>(architecture, w);
}

std::unique_ptr<ParametricController> CtrnnController::withParameters(
    const std::vector<double>& parameters) const {
    checkParameters(parameters, "CtrnnController");
    // The shape brings its initial state along and the lesion is set again, but the current states
    // are not carried over.
    auto built = fromParameters(shape, parameters);
    built->setLesion(lesion());
    return built;
}

std::string CtrnnController::parameterName(std::size_t i) const {
    const std::vector<Entry> entries = genomeOf(shape, selected.size());
    if (i >= entries.size()) return "";
    return nameOf(entries[i], count(shape.neurons), selected);
}

// genomeOf() lists the taus first, so the first `free` indices are taus: 0 to 2 for a symmetric
// network of 6 neurons. Their bound is the step, the smallest tau that checkValues() accepts.
double CtrnnController::lowerBound(std::size_t i) const {
    const std::size_t free = count(shape.symmetric ? shape.neurons / 2 : shape.neurons);
    return i < free ? step : ParametricController::lowerBound(i);
}

// ---- the file ----

namespace {

const char* const numbersFirst = "'neurons' must come before the numbers";

bool isNumberItem(const std::string& item) {
    for (const char* known : {"initial-state", "tau", "bias", "gain", "sensor-row", "neuron-row", "output-row",
                              "output-bias"}) {
        if (item == known) return true;
    }
    return false;
}

std::vector<int> inputsFrom(const TextLines& lines) {
    const auto& words = lines.words();
    // The empty result keeps the meaning 'all', which selectionOf() expands and write() prints as
    // 'all' again.
    if (words.size() == 2 && words[1] == "all") return {};
    std::vector<int> chosen;
    std::string list;
    // Blanks separate items as commas do; "eyes, axis" is two.
    for (std::size_t i = 1; i < words.size(); ++i) {
        // A comma is added only where neither neighbour has one: 'a b' becomes 'a,b', and 'a , b'
        // goes through 'a' and 'a,' to 'a,b'.
        const bool joined = list.empty() || list.back() == ',' || words[i].front() == ',';
        list += (joined ? "" : ",") + std::string(words[i]);
    }
    if (list.empty()) lines.fail("'inputs' takes 'all' or input names and indices");
    try {
        chosen = Lesion::parseInputs(list);
    } catch (const std::invalid_argument& e) {
        lines.fail(e.what());
    }
    // A file may list its inputs in any order, but checkShape() wants them ascending. The sensor
    // rows therefore follow the sorted order, not the order on this line.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

int countFrom(const TextLines& lines, int low, int high) {
    lines.expectWords(2, "a whole number");
    const double v = lines.number(1, std::string(lines.words()[0]));
    // Negating the range test also catches a NaN, and the range is tested before the cast to int,
    // which would be undefined for a value that does not fit. A number such as 2.5 fails the floor
    // test.
    if (!(v >= low && v <= high) || v != std::floor(v))
        lines.fail("'" + std::string(lines.words()[0]) + "' must be a whole number from " + std::to_string(low) +
                   " to " + std::to_string(high) + ", not '" + std::string(lines.words()[1]) + "'");
    return static_cast<int>(v);
}

std::vector<double> numbersFrom(const TextLines& lines, std::size_t expected, const std::string& usage) {
    // The item's name is word 0, so number k is word k + 1: 'tau' for 2 neurons takes 3 words.
    // Messages count the numbers from 0, like the neurons.
    lines.expectWords(expected + 1, usage);
    std::vector<double> result;
    for (std::size_t i = 1; i <= expected; ++i)
        result.push_back(lines.number(i, std::string(lines.words()[0]) + " number " + std::to_string(i - 1)));
    return result;
}

}  // namespace

std::unique_ptr<CtrnnController> CtrnnController::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw FileFormatError(path, 0, std::string("cannot be opened: ") + std::strerror(errno));
    return read(in, path);
}

std::unique_ptr<CtrnnController> CtrnnController::read(std::istream& in, const std::string& fileName) {
    TextLines lines(in, fileName);
    const std::string firstLine = std::string("the first line must be '") + fileKind + "'";
    if (!lines.next()) throw FileFormatError(fileName, 0, "is empty: " + firstLine);
    if (lines.words().size() != 1 || lines.words()[0] != fileKind) lines.fail(firstLine);

    Architecture a;
    // 0 marks a missing 'neurons' line. It cannot come from the file, because countFrom() accepts
    // nothing below 1.
    a.neurons = 0;
    Weights w;
    std::size_t n = 0;
    std::size_t inputs = allInputs;
    bool numbersBegun = false;
    std::size_t sensorRows = 0, neuronRows = 0, outputRows = 0;
    const auto once = [&lines](bool seen) {
        if (seen) lines.fail("a second '" + std::string(lines.words()[0]) + "' line");
    };
    // Row lengths depend on the neurons and inputs, and the test of tau on the substeps, so these
    // must be settled before the first number is read.
    const auto setting = [&]() {
        if (numbersBegun) lines.fail("'" + std::string(lines.words()[0]) + "' must come before the numbers");
    };
    bool haveInputs = false, haveSubsteps = false, haveSymmetric = false;
    while (lines.next()) {
        const std::string item(lines.words()[0]);
        if (item == "neurons") {
            setting();
            once(a.neurons != 0);
            a.neurons = countFrom(lines, 1, maxNeurons);
            n = count(a.neurons);
        } else if (item == "inputs") {
            setting();
            once(haveInputs);
            a.inputs = inputsFrom(lines);
            inputs = selectionOf(a.inputs).size();
            haveInputs = true;
        } else if (item == "substeps") {
            setting();
            once(haveSubsteps);
            a.substeps = countFrom(lines, 1, maxSubsteps);
            haveSubsteps = true;
        } else if (item == "symmetric") {
            setting();
            once(haveSymmetric);
            lines.expectWords(1, "nothing");
            a.symmetric = haveSymmetric = true;
        } else {
            if (!isNumberItem(item))
                lines.fail("unknown item '" + item +
                           "' (expected neurons, inputs, substeps, symmetric, initial-state, tau, bias, "
                           "gain, sensor-row, neuron-row, output-row or output-bias)");
            if (n == 0) lines.fail(numbersFirst);
            numbersBegun = true;
            const std::string perNeuron = "one per neuron";
            if (item == "tau" || item == "bias" || item == "gain" || item == "initial-state") {
                std::vector<double>& target = item == "tau" ? w.tau : item == "bias" ? w.bias
                                              : item == "gain" ? w.gain : a.initialState;
                // A non-empty array means the line was seen: n is at least 1 here, so a line that
                // was read leaves at least one number.
                once(!target.empty());
                target = numbersFrom(lines, n, perNeuron);
                // The constructor makes the same test, but here the message can still point to the
                // line.
                if (item == "tau") {
                    const double h = eulerStepOf(a.substeps);
                    for (std::size_t i = 0; i < n; ++i) {
                        if (!(target[i] >= h))
                            lines.fail("tau number " + std::to_string(i) + " is " + formatNumber(target[i]) +
                                       ", below the Euler step " + formatNumber(h));
                    }
                }
            } else if (item == "sensor-row") {
                // Rows carry no index: the first 'sensor-row' belongs to neuron 0, the next to
                // neuron 1. Each kind has its own counter, so the kinds may be interleaved.
                if (sensorRows == n) lines.fail("more than " + std::to_string(n) + " 'sensor-row' lines");
                const auto row = numbersFrom(lines, inputs, "one per chosen input");
                w.sensorWeights.insert(w.sensorWeights.end(), row.begin(), row.end());
                ++sensorRows;
            } else if (item == "neuron-row") {
                if (neuronRows == n) lines.fail("more than " + std::to_string(n) + " 'neuron-row' lines");
                const auto row = numbersFrom(lines, n, perNeuron);
                w.weights.insert(w.weights.end(), row.begin(), row.end());
                ++neuronRows;
            } else if (item == "output-row") {
                if (outputRows == count(outputSize)) lines.fail("more than 5 'output-row' lines");
                const auto row = numbersFrom(lines, n, perNeuron);
                w.outputWeights.insert(w.outputWeights.end(), row.begin(), row.end());
                ++outputRows;
            } else {
                once(!w.outputBias.empty());
                w.outputBias = numbersFrom(lines, count(outputSize), "one per output");
            }
        }
    }
    if (n == 0) throw FileFormatError(fileName, 0, "has no 'neurons' line");
    // Checks for what is missing once the input has ended; surplus lines were refused as they were
    // read.
    const auto need = [&](bool ok, const std::string& what) {
        if (!ok) throw FileFormatError(fileName, 0, "has " + what);
    };
    need(!w.tau.empty(), "no 'tau' line");
    need(!w.bias.empty(), "no 'bias' line");
    need(!w.gain.empty(), "no 'gain' line");
    need(sensorRows == n, std::to_string(sensorRows) + " 'sensor-row' lines, needs " + std::to_string(n));
    need(neuronRows == n, std::to_string(neuronRows) + " 'neuron-row' lines, needs " + std::to_string(n));
    need(outputRows == count(outputSize), std::to_string(outputRows) + " 'output-row' lines, needs 5");
    need(!w.outputBias.empty(), "no 'output-bias' line");
    try {
        return std::make_unique<CtrnnController>(a, w);
    } catch (const std::invalid_argument& e) {
        const std::string problem = e.what();
        // rfind() with position 0 tests whether the message starts with the prefix, which is then
        // cut off.
        throw FileFormatError(fileName, 0,
                              problem.rfind(refusalStart, 0) == 0 ? problem.substr(refusalStart.size()) : problem);
    }
}

// The settings come before the numbers because read() refuses them afterwards, and rows go out in
// ascending order because read() numbers them by position.
void CtrnnController::write(std::ostream& out) const {
    const std::size_t n = count(shape.neurons);
    const std::size_t inputs = selected.size();
    const auto line = [&out](const char* item, const double* first, std::size_t size) {
        out << item;
        for (std::size_t i = 0; i < size; ++i) out << ' ' << formatNumber(first[i]);
        out << '\n';
    };
    out << "# a continuous-time recurrent network: see docs/controller-format.md\n" << fileKind << '\n';
    out << "neurons " << n << '\n';
    out << "inputs";
    if (shape.inputs.empty()) out << " all";
    for (int input : shape.inputs) out << ' ' << input;
    out << "\nsubsteps " << shape.substeps << '\n';
    if (shape.symmetric) out << "symmetric\n";
    // Written only when given: without this line read() leaves the initial state empty, which
    // again means 0 for every neuron.
    if (!shape.initialState.empty()) line("initial-state", shape.initialState.data(), n);
    line("tau", values.tau.data(), n);
    line("bias", values.bias.data(), n);
    line("gain", values.gain.data(), n);
    for (std::size_t i = 0; i < n; ++i) line("sensor-row", values.sensorWeights.data() + i * inputs, inputs);
    for (std::size_t i = 0; i < n; ++i) line("neuron-row", values.weights.data() + i * n, n);
    for (std::size_t o = 0; o < count(outputSize); ++o) line("output-row", values.outputWeights.data() + o * n, n);
    line("output-bias", values.outputBias.data(), count(outputSize));
}

}  // namespace orbilon
