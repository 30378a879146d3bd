#include "scenario/Controller.h"

namespace {
std::size_t countOf(int n) { return static_cast<std::size_t>(n > 0 ? n : 0); }
}  // namespace

Controller::Controller(int inputCount_, int outputCount_)
    : inputCount(inputCount_), outputCount(outputCount_) {
    outputs.assign(countOf(outputCount), 0.0f);
    inputs.assign(countOf(inputCount), 0.0f);
}

Controller::~Controller() = default;

void Controller::compute() {}
