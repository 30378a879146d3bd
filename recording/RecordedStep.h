#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbilon {

// One recorded step, as a recorder takes it and a reader gives it back. The
// arrays are flat, agent by agent (agent a's inputs are inputs[35a .. 35a+34]),
// and keep their storage from one step to the next.
struct RecordedStep {
    std::uint64_t step = 0;
    double time = 0.0;
    std::vector<double> poses;         // per body row: x, y, angle
    std::vector<float> inputs;         // per agent: 35, what the controller received
    std::vector<float> sensed;         // per agent: 35, what the agent sensed
    std::vector<float> outputs;        // per agent: 5
    std::vector<double> pushes;        // per agent: left x, left y, right x, right y
    std::vector<double> neuronStates;  // every agent's neurons, agent by agent
    std::vector<double> neuronFiring;
    double reward = 0.0;               // NaN when there is none
    std::vector<double> contacts;      // per contact: point x, y, normal x, y, force

    std::size_t contactCount() const { return contacts.size() / 5; }
};

}  // namespace orbilon
