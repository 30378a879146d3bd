#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <orbilon/scenario/Controller.h>

namespace orbilon {

// Answers every compute() with fixed outputs and keeps a copy of the inputs
// it was given each time.
class RecordingController : public Controller {
public:
    explicit RecordingController(std::vector<float> fixedOutputs)
        : Controller(35, 5), fixed(std::move(fixedOutputs)) {
        outputs = fixed;
    }

    static std::unique_ptr<RecordingController> answering(std::vector<float> outputs) {
        return std::make_unique<RecordingController>(std::move(outputs));
    }

    void compute() override {
        recorded.push_back(inputs);
        outputs = fixed;
    }

    // Before any compute() the test fails, and goes on with inputs that
    // match nothing rather than bringing the whole binary down.
    const std::vector<float>& lastInputs() const {
        static const std::vector<float> none(35, std::numeric_limits<float>::quiet_NaN());
        if (recorded.empty()) {
            ADD_FAILURE() << "the controller has not been asked yet";
            return none;
        }
        return recorded.back();
    }

    std::vector<float> fixed;
    std::vector<std::vector<float>> recorded;
};

}  // namespace orbilon
