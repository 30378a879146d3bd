#pragma once

#include <cstdint>

#include "scenario/ClassicRandom.h"
#include "scenario/Controller.h"

// Every output wanders on its own bounded random walk in [0, 1]; the inputs
// are ignored.
class RandomWalkController : public Controller {
public:
    // Seed 0 seeds from the clock; any other seed is used as it is.
    RandomWalkController(int inputCount, int outputCount, std::uint32_t seed);

    void compute() override;
    void saveState(StateBuffer& out) const override;
    void restoreState(const StateBuffer& in) override;

private:
    float uniform();

    ClassicRandom random;
};
