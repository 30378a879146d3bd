/*
 * Supplies what controllers have in common: zero-filled inputs and outputs, their saving and
 * restoring, and the installing of a lesion. Here compute() leaves the outputs untouched and any
 * clamp is refused.
 */
#include <orbilon/scenario/Controller.h>

#include <stdexcept>

#include <orbilon/model/StateBuffer.h>

namespace orbilon {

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

void Controller::saveState(StateBuffer& out) const {
    for (float x : inputs) out.put(static_cast<double>(x));
    for (float x : outputs) out.put(static_cast<double>(x));
}

// Reads in the order saveState() wrote, inputs first; both sides must have the same sizes.
void Controller::restoreState(const StateBuffer& in) {
    for (float& x : inputs) x = static_cast<float>(in.take());
    for (float& x : outputs) x = static_cast<float>(in.take());
}

// applyClamps() goes first because it may throw: the lesion and the input mask are then still the
// old ones.
void Controller::setLesion(const Lesion& lesion) {
    applyClamps(lesion.clamps());
    currentLesion = lesion;
    heldInputs = lesion.heldMask();
}

void Controller::applyClamps(const std::vector<Lesion::Clamp>& clamps) {
    if (!clamps.empty())
        throw std::invalid_argument("this controller has no neurons to clamp (neuron " +
                                    std::to_string(clamps.front().neuron) + ")");
}

}  // namespace orbilon
