#pragma once

#include <cstdint>
#include <vector>

namespace orbilon {

// Where one step's values go: a RecordedStep's arrays, or the next row of a
// StepBlock, so that a world is read straight into the block.
struct StepRow {
    std::uint64_t* step;
    double* time;
    double* poses;
    float* inputs;
    float* sensed;
    float* outputs;
    double* pushes;
    double* neuronStates;
    double* neuronFiring;
    double* reward;
    std::vector<double>* contacts;  // appended to, five numbers a contact
};

}  // namespace orbilon
