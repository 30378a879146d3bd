#include <orbilon/app/SpeedReadout.h>

#include <cstdio>

namespace orbilon {

namespace {

// Hours of maximum speed make every figure long; past these the decimals go,
// then the time counts hours and the rate thousands, so the text stays in its
// field.
constexpr double longTime = 1000.0;
constexpr double veryLongTime = 100000.0;
constexpr double secondsPerHour = 3600.0;
constexpr double largeFactor = 100.0;
constexpr double highRate = 100000.0;

}  // namespace

std::string SpeedReadout::time(std::uint32_t steps, double stepLength) {
    const double seconds = steps * stepLength;
    char text[48];
    // Compared as printed: 99999.7 s would print as six digits.
    if (seconds < veryLongTime - 0.5)
        std::snprintf(text, sizeof text, seconds < longTime ? "t = %.2f s" : "t = %.0f s", seconds);
    else
        std::snprintf(text, sizeof text, "t = %.0f h", seconds / secondsPerHour);
    return text;
}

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
    const double factor = stepsPerSecond * stepLength;
    char factorText[32];
    char rateText[32];
    std::snprintf(factorText, sizeof factorText, factor < largeFactor ? "%.2f" : "%.0f", factor);
    if (stepsPerSecond < highRate)
        std::snprintf(rateText, sizeof rateText, "%.0f", stepsPerSecond);
    else
        std::snprintf(rateText, sizeof rateText, "%.0fk", stepsPerSecond / 1000.0);
    char text[96];
    std::snprintf(text, sizeof text, "\xc3\x97%s  %s steps/s", factorText, rateText);
    return text;
}

}  // namespace orbilon
