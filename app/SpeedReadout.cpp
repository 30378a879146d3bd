#include "app/SpeedReadout.h"

#include <cstdio>

void SpeedReadout::restart(std::uint32_t steps, long milliseconds) {
    lastSteps = steps;
    lastTime = milliseconds;
}

std::string SpeedReadout::update(std::uint32_t steps, double stepLength, long milliseconds) {
    // Unsigned difference: right across the counter's wrap-around.
    const std::uint32_t taken = steps - lastSteps;
    const long interval = milliseconds - lastTime;
    const double seconds = interval > 0 ? static_cast<double>(interval) / 1000.0 : 0.0;
    const double stepsPerSecond = seconds > 0.0 ? taken / seconds : 0.0;
    restart(steps, milliseconds);
    char text[96];
    std::snprintf(text, sizeof text, "t = %.2f s   \xc3\x97%.2f   %.0f steps/s",
                  steps * stepLength, stepsPerSecond * stepLength, stepsPerSecond);
    return text;
}
