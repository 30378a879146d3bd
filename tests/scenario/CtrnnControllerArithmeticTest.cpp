/*
 * Runs a CtrnnController beside a plain loop version of the same equations and demands bit-equal
 * states, firing and outputs after each of 400 steps. Both get the same random weights, start
 * state and lesion. The plain version takes its input selection and Euler step from the network,
 * and reads the inputs the network holds after receive(), so it applies a lesion's clamps itself
 * but not its held inputs. State carries over from step to step, so the two must be advanced in
 * lockstep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <orbilon/scenario/CtrnnController.h>
#include <orbilon/scenario/Lesion.h>

namespace orbilon {

namespace {

// The network's step read straight from the equations in CtrnnController.h,
// one neuron and one term at a time.
class PlainNetwork {
public:
    PlainNetwork(const CtrnnController::Architecture& a, const CtrnnController::Weights& w,
                 const std::vector<int>& selected, const Lesion& lesion, double h)
        : w(w), selected(selected), substeps(a.substeps), h(h), n(static_cast<std::size_t>(a.neurons)),
          held(n, false), heldFiring(n, 0.0) {
        y = a.initialState.empty() ? std::vector<double>(n, 0.0) : a.initialState;
        for (const Lesion::Clamp& c : lesion.clamps()) {
            held[static_cast<std::size_t>(c.neuron)] = true;
            heldFiring[static_cast<std::size_t>(c.neuron)] = c.firing;
        }
    }

    // Takes the full input vector: selected[k] picks the sensor, while the weight column is k, the
    // place within the selection.
    void step(const std::vector<float>& inputs) {
        const std::size_t m = selected.size();
        std::vector<double> current(n), s(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Terms are added in index order from 0.0. Floating-point addition is not associative,
            // so another order could change the last bits.
            double sum = 0.0;
            for (std::size_t k = 0; k < m; ++k)
                sum = sum + w.sensorWeights[i * m + k] * static_cast<double>(inputs[static_cast<std::size_t>(selected[k])]);
            current[i] = sum;
        }
        // The input current stays fixed over the sub-steps, while firing is worked out afresh from
        // the latest states in each.
        for (int k = 0; k < substeps; ++k) {
            fire();
            for (std::size_t i = 0; i < n; ++i) {
                double sum = 0.0;
                for (std::size_t j = 0; j < n; ++j) sum = sum + w.weights[i * n + j] * f[j];
                s[i] = sum;
            }
            // The grouping matters to the bit. With h 0.01 and tau 0.5, a state of 0 under a total
            // drive of 1 moves to 0.02. A clamped neuron's state stays at its starting value; only
            // its firing is forced.
            for (std::size_t i = 0; i < n; ++i)
                if (!held[i]) y[i] = y[i] + (h / w.tau[i]) * ((s[i] + current[i]) - y[i]);
        }
        // Firing must catch up with the last sub-step's states before the outputs read it.
        fire();
        for (std::size_t o = 0; o < 5; ++o) {
            double sum = 0.0;
            for (std::size_t j = 0; j < n; ++j) sum = sum + w.outputWeights[o * n + j] * f[j];
            const double out = 1.0 / (1.0 + std::exp(-(sum + w.outputBias[o])));
            // The sigmoid is never negative, so only NaN fails this test, and it becomes 0.
            outputs[o] = out >= 0.0 ? static_cast<float>(out) : 0.0f;
        }
    }

    std::vector<double> y;
    std::vector<double> f;
    float outputs[5] = {};

private:
    void fire() {
        f.assign(n, 0.0);
        for (std::size_t j = 0; j < n; ++j)
            f[j] = held[j] ? heldFiring[j] : 1.0 / (1.0 + std::exp(-(w.gain[j] * (y[j] + w.bias[j]))));
    }

    CtrnnController::Weights w;
    std::vector<int> selected;
    int substeps;
    double h;
    // Must stay declared before held and heldFiring, which take their size from it during
    // initialisation.
    std::size_t n;
    std::vector<bool> held;
    std::vector<double> heldFiring;
};

// Unlike ==, this tells +0 from -0 and accepts NaNs with identical bits.
bool sameBits(const double* a, const double* b, std::size_t count) {
    return std::memcmp(a, b, count * sizeof(double)) == 0;
}

struct Case {
    int neurons;
    bool someInputs;  // a random selection instead of all 35
    int substeps;
    const char* clamps;
    const char* heldInputs;
    double zeroShare;  // of the inputs, half of them -0
};

}  // namespace

// The network's step is the documented arithmetic to the bit, whatever the
// size (odd ones padded, more neurons than one block of sums), the inputs
// read, the sub-steps and the lesion, and with many inputs at +0 or -0.
TEST(CtrnnControllerArithmeticTest, StepIsTheDocumentedArithmeticToTheBit) {
    const Case cases[] = {
        {1, false, 1, "", "", 0.3},      {2, true, 1, "", "", 0.5},         {3, false, 3, "1=0.25", "eyes", 0.4},
        {10, false, 1, "", "", 0.7},     {10, true, 3, "0,7=1", "", 0.4},   {11, false, 2, "", "touch,30", 0.2},
        {16, true, 1, "15", "", 0.5},    {17, false, 3, "", "", 0.0},       {33, true, 1, "2,32=0.5", "", 1.0},
        {64, false, 2, "", "left-eye", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("neurons " + std::to_string(c.neurons) + ", substeps " + std::to_string(c.substeps) +
                     ", clamps '" + c.clamps + "'");
        std::mt19937_64 random(static_cast<std::uint64_t>(c.neurons * 100 + c.substeps));
        std::uniform_real_distribution<double> draw(-2.0, 2.0);
        CtrnnController::Architecture a;
        a.neurons = c.neurons;
        a.substeps = c.substeps;
        // An empty list stands for all 35 inputs; otherwise about two thirds are kept, in
        // ascending order.
        for (int j = 0; c.someInputs && j < 35; ++j)
            if (random() % 3 != 0) a.inputs.push_back(j);
        // Odd sizes start from random states, even sizes from the empty default, which the plain
        // network reads as zeros.
        for (int i = 0; i < c.neurons && c.neurons % 2 == 1; ++i) a.initialState.push_back(draw(random));
        const auto n = static_cast<std::size_t>(c.neurons);
        const std::size_t m = a.inputs.empty() ? 35 : a.inputs.size();
        CtrnnController::Weights w;
        const auto numbers = [&](std::size_t count) {
            std::vector<double> v(count);
            for (double& x : v) x = random() % 8 == 0 ? 0.0 : draw(random);
            return v;
        };
        w.tau = numbers(n);
        // Tau is a divisor, so it is kept at 0.02 or more.
        for (double& t : w.tau) t = 0.02 + std::fabs(t);
        w.bias = numbers(n);
        w.gain = numbers(n);
        w.sensorWeights = numbers(n * m);
        w.weights = numbers(n * n);
        w.outputWeights = numbers(5 * n);
        w.outputBias = numbers(5);

        const Lesion lesion = Lesion::parse(c.heldInputs, c.clamps);
        CtrnnController network(a, w);
        network.setLesion(lesion);
        PlainNetwork plain(a, w, network.selectedInputs(), lesion, network.eulerStep());

        std::uniform_real_distribution<double> share(0.0, 1.0);
        std::vector<float> sensed(35);
        for (int t = 0; t < 400; ++t) {
            for (float& x : sensed) {
                const double u = share(random);
                // With a share of 0.4, a u of 0.1 gives -0, 0.3 gives +0 and 0.7 a drawn value.
                x = u < c.zeroShare ? (u < c.zeroShare / 2 ? -0.0f : 0.0f) : static_cast<float>(draw(random));
            }
            network.receive(sensed.data(), sensed.size());
            network.compute();
            plain.step(network.inputs);
            ASSERT_TRUE(sameBits(plain.y.data(), network.neuronStates(), n)) << "states at step " << t;
            ASSERT_TRUE(sameBits(plain.f.data(), network.neuronFiring(), n)) << "firing at step " << t;
            ASSERT_EQ(std::memcmp(plain.outputs, network.outputs.data(), sizeof plain.outputs), 0)
                << "outputs at step " << t;
        }
    }
}

}  // namespace orbilon
