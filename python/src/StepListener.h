#pragma once

namespace orbilon {

// Told after each step a world takes from Python (a recording keeps it).
class StepListener {
public:
    virtual ~StepListener() = default;
    virtual void stepped() = 0;
};

}  // namespace orbilon
