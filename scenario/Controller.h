#pragma once

#include <vector>

namespace orbilon {

class StateBuffer;

// A decision maker: the owner writes `inputs`, calls compute() and reads
// `outputs`.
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
    // The inputs and outputs, then whatever else decides the next outputs.
    virtual void saveState(StateBuffer& out) const;
    virtual void restoreState(const StateBuffer& in);

    int inputCount;
    int outputCount;
    std::vector<float> inputs;
    std::vector<float> outputs;
};

}  // namespace orbilon
