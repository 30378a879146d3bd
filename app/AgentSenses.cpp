#include <orbilon/app/AgentSenses.h>

namespace orbilon {

// The vectors keep their storage from frame to frame.
void AgentSenses::clear() {
    inputs.clear();
    outputs.clear();
    neurons.clear();
    heldInputs = 0;
    clampedNeurons = 0;
}

bool AgentSenses::operator==(const AgentSenses& other) const {
    return inputs == other.inputs && outputs == other.outputs && neurons == other.neurons &&
           heldInputs == other.heldInputs && clampedNeurons == other.clampedNeurons;
}

}  // namespace orbilon
