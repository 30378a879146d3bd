#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include <orbilon/scenario/ClassicRandom.h>
#include <orbilon/scenario/Controller.h>

namespace orbilon {

// Every output wanders on its own bounded random walk in [0, 1]; the inputs
// are ignored.
class RandomWalkController : public Controller {
public:
    // Seconds since the epoch; read only for seed 0, once, when the walk is made.
    using Clock = std::function<std::time_t()>;
    static std::time_t systemClock();

    // Seed 0 seeds from the clock: the seed is then its seconds since the
    // epoch modulo 2^32. Any other seed is used as it is.
    RandomWalkController(int inputCount, int outputCount, std::uint32_t seed,
                         const Clock& clock = systemClock);

    void compute() override;
    bool readsInputs() const override { return false; }
    void saveState(StateBuffer& out) const override;
    void restoreState(const StateBuffer& in) override;

private:
    // The single-precision number nearest to 1/32767: scales a draw to [0, 1].
    static constexpr float drawScale = 3.0518509447574615e-05f;
    // Inlined: five draws a step.
    float uniform() { return static_cast<float>(random.next()) * drawScale; }

    ClassicRandom random;
};

}  // namespace orbilon
