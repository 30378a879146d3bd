#pragma once

#include <vector>

#include "scenario/Controller.h"

// Answers every compute() with fixed outputs and keeps a copy of the inputs
// it was given each time.
class RecordingController : public Controller {
public:
    explicit RecordingController(std::vector<float> fixedOutputs)
        : Controller(35, 5), fixed(std::move(fixedOutputs)) {
        outputs = fixed;
    }

    void compute() override {
        recorded.push_back(inputs);
        outputs = fixed;
    }

    const std::vector<float>& lastInputs() const { return recorded.back(); }

    std::vector<float> fixed;
    std::vector<std::vector<float>> recorded;
};
