/*
 * Starts each output at a random level, then moves it by a small random step in each compute, one
 * draw per output, so the seed fixes the whole walk.
 */
#include <orbilon/scenario/RandomWalkController.h>

#include <orbilon/model/StateBuffer.h>

namespace orbilon {

namespace {
constexpr float stepCentre = 0.5f;
constexpr float stepWidth = 0.1f;

std::uint32_t effectiveSeed(std::uint32_t seed, const RandomWalkController::Clock& clock) {
    return seed != 0 ? seed : static_cast<std::uint32_t>(clock());
}
}  // namespace

std::time_t RandomWalkController::systemClock() { return std::time(nullptr); }

RandomWalkController::RandomWalkController(int inputCount_, int outputCount_,
                                           std::uint32_t seed, const Clock& clock)
    : Controller(inputCount_, outputCount_), random(effectiveSeed(seed, clock)) {
    for (float& output : outputs) output = uniform();
}

void RandomWalkController::compute() {
    for (float& output : outputs) {
        // A step lies between about -0.05 and 0.05; from 0.98 a full step up gives 1.03, which is
        // cut to 1.
        output += (uniform() - stepCentre) * stepWidth;
        if (output < 0.0f) output = 0.0f;
        if (output > 1.0f) output = 1.0f;
    }
}

void RandomWalkController::saveState(StateBuffer& out) const {
    Controller::saveState(out);
    // A 32-bit value fits a double exactly. restoreState must take the values back in this same
    // order.
    out.put(static_cast<double>(random.current()));
}

void RandomWalkController::restoreState(const StateBuffer& in) {
    Controller::restoreState(in);
    random.seed(static_cast<std::uint32_t>(in.take()));
}

}  // namespace orbilon
