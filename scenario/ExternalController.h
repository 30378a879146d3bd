#pragma once

#include <orbilon/scenario/Controller.h>

namespace orbilon {

// For an agent driven from outside (a learning loop, a user): the control
// phase fills the inputs and decides nothing, so the agent keeps acting on
// the last action given to Agent::act. Before the first action its drives
// are off and its spring is at full length.
class ExternalController : public Controller {
public:
    ExternalController(int inputCount, int outputCount) : Controller(inputCount, outputCount) {}

    bool decides() const override { return false; }
};

}  // namespace orbilon
