#pragma once

#include <vector>

// A decision maker: the owner writes `inputs`, calls compute() and reads
// `outputs`.
class Controller {
public:
    Controller(int inputCount, int outputCount);
    virtual ~Controller();

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    virtual void compute();

    int inputCount;
    int outputCount;
    std::vector<float> inputs;
    std::vector<float> outputs;
};
