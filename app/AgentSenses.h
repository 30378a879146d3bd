#pragma once

#include <cstdint>
#include <vector>

namespace orbilon {

// What the senses panel shows of the agent: what it sensed, what its
// controller commanded and its neurons' firing, with what a lesion keeps
// from the controller.
struct AgentSenses {
    // The agent's own 35 sensed values, whatever the lesion.
    std::vector<float> inputs;
    std::vector<float> outputs;
    // Each neuron's firing in [0, 1]; empty for a controller without neurons.
    std::vector<float> neurons;
    // Bit j set: input j reaches the controller as 0.
    std::uint64_t heldInputs = 0;
    // Bit i set: neuron i's firing is clamped.
    std::uint64_t clampedNeurons = 0;

    void clear();
    bool operator==(const AgentSenses& other) const;
};

}  // namespace orbilon
