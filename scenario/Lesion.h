#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orbilon {

// What a controller is kept from using: inputs held at 0 whatever the agent
// senses, and neurons whose firing is held at a fixed value. The agent's own
// sensed values are untouched; only what reaches the controller changes.
class Lesion {
public:
    struct Clamp {
        int neuron;
        double firing;  // in [0, 1]
    };

    static constexpr int inputCount = 35;

    // The inputs a name stands for: "eyes", "left-eye", "right-eye",
    // "touch", "left-touch", "right-touch", "axis", "push", "left-push",
    // "right-push", or a plain index 0 to 34. Empty for an unknown word.
    static std::vector<int> inputsNamed(std::string_view word);
    // The names inputsNamed knows, for messages and menus.
    static const std::vector<std::string>& groupNames();

    // A comma-separated list of names and indices, e.g. "eyes,touch,30".
    // Throws std::invalid_argument for an unknown name, an index out of
    // range or an input named twice.
    static std::vector<int> parseInputs(std::string_view list);
    // "3" (firing held at 0) or "3=0.5", comma-separated. Throws
    // std::invalid_argument for a malformed item, a negative index, a value
    // outside [0, 1] or a neuron named twice; the controller checks the range.
    static std::vector<Clamp> parseClamps(std::string_view list);

    Lesion() = default;
    // Throws std::invalid_argument as holdInput and clampNeuron do.
    Lesion(const std::vector<int>& heldInputs, const std::vector<Clamp>& clamps);
    // Lists as parseInputs and parseClamps read them; an empty list holds
    // nothing. Throws as they do.
    static Lesion parse(std::string_view inputs, std::string_view clamps);

    // Both throw std::invalid_argument as the parsers do.
    void holdInput(int input);
    void clampNeuron(int neuron, double firing);

    bool holds(int input) const { return input >= 0 && input < inputCount && ((mask >> input) & 1u); }
    // Bit j set: input j is held at 0.
    std::uint64_t heldMask() const { return mask; }
    std::vector<int> heldInputs() const;
    const std::vector<Clamp>& clamps() const { return neuronClamps; }
    bool empty() const { return mask == 0 && neuronClamps.empty(); }

    // "inputs 0-13; neurons 3=0" style, for status lines and recordings.
    std::string describe() const;

    bool operator==(const Lesion& other) const;

private:
    std::uint64_t mask = 0;
    std::vector<Clamp> neuronClamps;
};

}  // namespace orbilon
