#pragma once

#include <cstdint>
#include <string>

namespace orbilon {

// The status bar's account of how fast the simulation really runs: the
// simulated time, simulated seconds per real second and steps per second,
// measured between two samples of the step counter.
class SpeedReadout {
public:
    // Starts measuring from `steps` at `milliseconds` of real time.
    void restart(std::uint32_t steps, long milliseconds);

    // The text for `steps` taken by `milliseconds`, each step `stepLength`
    // simulated seconds long; the next text is measured from here.
    std::string update(std::uint32_t steps, double stepLength, long milliseconds);

private:
    std::uint32_t lastSteps = 0;
    long lastTime = 0;
};

}  // namespace orbilon
