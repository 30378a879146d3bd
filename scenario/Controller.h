#pragma once

#include <cstdint>
#include <vector>

#include <orbilon/scenario/Lesion.h>

namespace orbilon {

class StateBuffer;

// A decision maker: the owner hands over what was sensed with receive() (or
// writes `inputs`), calls compute() and reads `outputs`.
class Controller {
public:
    Controller(int inputCount, int outputCount);
    virtual ~Controller();

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    virtual void compute();
    // Whether the agent's control phase acts on the outputs; a controller
    // that only receives the inputs for a driver outside answers false.
    virtual bool decides() const { return true; }
    // Whether compute() reads `inputs`. The agent of a controller that reads
    // none works them out only when somebody asks for them.
    virtual bool readsInputs() const { return true; }
    // The inputs and outputs, then whatever else decides the next outputs.
    virtual void saveState(StateBuffer& out) const;
    virtual void restoreState(const StateBuffer& in);
    // Back to the state of a new controller, for a new episode; parameters
    // and lesion stay.
    virtual void resetState() {}

    // Copies `count` sensed values into `inputs`, the lesioned ones as 0.
    void receive(const float* sensed, std::size_t count) { receive(sensed, count, heldInputs); }
    // The same with the inputs an earlier lesion held (its heldMask()).
    void receive(const float* sensed, std::size_t count, std::uint64_t held) {
        const std::size_t n = count < inputs.size() ? count : inputs.size();
        // A lesion holds only the agent's inputs; the mask has no bits beyond.
        const std::size_t masked = n < std::size_t{Lesion::inputCount} ? n : std::size_t{Lesion::inputCount};
        for (std::size_t j = 0; j < masked; ++j)
            inputs[j] = ((held >> j) & 1u) != 0 ? 0.0f : sensed[j];
        for (std::size_t j = masked; j < n; ++j) inputs[j] = sensed[j];
    }

    // Throws std::invalid_argument (leaving the old lesion) when it clamps
    // neurons this controller does not have.
    void setLesion(const Lesion& lesion);
    const Lesion& lesion() const { return currentLesion; }

    // A controller with an internal state of neurons tells them here.
    virtual std::size_t neuronCount() const { return 0; }
    // neuronCount() values each, or null.
    virtual const double* neuronStates() const { return nullptr; }
    virtual const double* neuronFiring() const { return nullptr; }

    int inputCount;
    int outputCount;
    std::vector<float> inputs;
    std::vector<float> outputs;

protected:
    // Takes the clamps of a new lesion; throws std::invalid_argument when a
    // clamp is out of range. Without neurons, any clamp is refused.
    virtual void applyClamps(const std::vector<Lesion::Clamp>& clamps);

private:
    Lesion currentLesion;
    std::uint64_t heldInputs = 0;
};

}  // namespace orbilon
