#pragma once

#include <cstdint>
#include <string>

namespace orbilon {

// The status bar's account of the simulation: the simulated time of a step,
// and how fast the simulation really runs (simulated seconds per real
// second and steps per second) measured between two samples of the step
// counter.
class SpeedReadout {
public:
    // "t = 1.50 s": the time at `steps` steps of `stepLength` seconds.
    static std::string time(std::uint32_t steps, double stepLength);

    // Starts measuring from `steps` at `milliseconds` of real time.
    void restart(std::uint32_t steps, long milliseconds);

    // "×1.00  50 steps/s" for `steps` taken by `milliseconds`, each step
    // `stepLength` seconds long; the next text is measured from here.
    std::string update(std::uint32_t steps, double stepLength, long milliseconds);

private:
    std::uint32_t lastSteps = 0;
    long lastTime = 0;
};

}  // namespace orbilon
