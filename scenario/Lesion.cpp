/*
 * Turns comma-separated text into a set of inputs to silence and neurons to pin, and turns that
 * set back into text. The held inputs live in one 64-bit mask, the clamps in a vector in the order
 * they were added. Text is split by items, matched against plain indices or group names, and ends
 * in holdInput or clampNeuron. Those two also serve the constructor, so a set built from text and
 * one built from vectors obey the same range and duplicate rules.
 */
#include <orbilon/scenario/Lesion.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <orbilon/scenario/NumberText.h>

namespace orbilon {

namespace {

// A named run of consecutive inputs, first to first + count - 1. The runs in the table below cover
// 0 to 34 without gap or overlap: 7 + 7 + 8 + 8 + 1 + 2 + 2 = 35, which must stay equal to
// Lesion::inputCount.
struct Group {
    const char* name;
    int first;
    int count;
};

// The agent's input layout, by the parts of the body that sense.
const Group groups[] = {
    {"right-eye", 0, 7},    {"left-eye", 7, 7},    {"right-touch", 14, 8}, {"left-touch", 22, 8},
    {"axis", 30, 1},        {"right-push", 31, 2}, {"left-push", 33, 2},
};

std::vector<int> range(int first, int count) {
    std::vector<int> inputs;
    for (int i = 0; i < count; ++i) inputs.push_back(first + i);
    return inputs;
}

std::vector<int> joined(const char* a, const char* b) {
    std::vector<int> inputs = Lesion::inputsNamed(a);
    const std::vector<int> more = Lesion::inputsNamed(b);
    inputs.insert(inputs.end(), more.begin(), more.end());
    return inputs;
}

// Accepts one to six decimal digits and nothing else, so signs and spaces fail and the result, at
// most 999999, fits an int. Leading zeros pass: 007 gives 7. On failure value keeps what it had.
bool plainIndex(std::string_view word, long& value) {
    if (word.empty() || word.size() > 6) return false;
    long result = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
    }
    value = result;
    return true;
}

// Keeps empty items so that the callers can reject them: "3,,4" gives 3, an empty word and 4, and
// an empty list gives one empty word. The views point into the caller's text.
std::vector<std::string_view> items(std::string_view list) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    // At start == size there is still one item to take, the empty one after a trailing comma.
    // After the last item start is size + 1, which ends the loop.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        words.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::string namesText() {
    std::string text;
    for (const std::string& name : Lesion::groupNames()) text += (text.empty() ? "" : ", ") + name;
    return text + " or an input index 0 to 34";
}

}  // namespace

// Built once, on first use, so the reference stays valid for later calls. inputsNamed must
// recognise each name listed here.
const std::vector<std::string>& Lesion::groupNames() {
    static const std::vector<std::string> names = {
        "eyes", "left-eye", "right-eye", "touch", "left-touch", "right-touch",
        "axis", "push", "left-push", "right-push"};
    return names;
}

std::vector<int> Lesion::inputsNamed(std::string_view word) {
    if (word == "eyes") return joined("right-eye", "left-eye");
    if (word == "touch") return joined("right-touch", "left-touch");
    if (word == "push") return joined("right-push", "left-push");
    for (const Group& g : groups) {
        if (word == g.name) return range(g.first, g.count);
    }
    long index = 0;
    if (plainIndex(word, index) && index < inputCount) return {static_cast<int>(index)};
    return {};
}

std::vector<int> Lesion::parseInputs(std::string_view list) {
    Lesion seen;
    std::vector<int> inputs;
    for (std::string_view word : items(list)) {
        long index = 0;
        // Tested ahead of the lookup because inputsNamed answers an index that is too large with
        // an empty vector, which would be reported as an unknown name.
        if (plainIndex(word, index) && index >= inputCount)
            throw std::invalid_argument("input " + std::string(word) + " is out of range: inputs are 0 to 34");
        const std::vector<int> named = inputsNamed(word);
        if (named.empty())
            throw std::invalid_argument("unknown input '" + std::string(word) + "': expected " +
                                        namesText());
        // A group can cover an input named elsewhere in the list: in "eyes,3" the group has
        // already marked 0 to 13, so 3 is refused.
        for (int input : named) {
            if (seen.holds(input))
                throw std::invalid_argument("input " + std::to_string(input) + " is named twice ('" +
                                            std::string(word) + "')");
            seen.holdInput(input);
            inputs.push_back(input);
        }
    }
    return inputs;
}

std::vector<Lesion::Clamp> Lesion::parseClamps(std::string_view list) {
    Lesion seen;
    for (std::string_view item : items(list)) {
        const std::size_t equals = item.find('=');
        const std::string_view index = item.substr(0, equals);
        long neuron = 0;
        if (!plainIndex(index, neuron))
            throw std::invalid_argument("a clamped neuron must be an index of 0 or more, optionally "
                                        "with =FIRING, not '" + std::string(item) + "'");
        double firing = 0.0;
        if (equals != std::string_view::npos && !parseNumber(item.substr(equals + 1), firing))
            throw std::invalid_argument("the firing of clamped neuron " + std::string(index) +
                                        " must be a number in [0, 1], not '" +
                                        std::string(item.substr(equals + 1)) + "'");
        seen.clampNeuron(static_cast<int>(neuron), firing);
    }
    return seen.clamps();
}

Lesion::Lesion(const std::vector<int>& heldInputs, const std::vector<Clamp>& clamps) {
    for (int input : heldInputs) holdInput(input);
    for (const Clamp& c : clamps) clampNeuron(c.neuron, c.firing);
}

Lesion Lesion::parse(std::string_view inputs, std::string_view clamps) {
    return Lesion(inputs.empty() ? std::vector<int>() : parseInputs(inputs),
                  clamps.empty() ? std::vector<Clamp>() : parseClamps(clamps));
}

void Lesion::holdInput(int input) {
    if (input < 0 || input >= inputCount)
        throw std::invalid_argument("input " + std::to_string(input) + " is out of range: inputs are 0 to 34");
    if (holds(input)) throw std::invalid_argument("input " + std::to_string(input) + " is held twice");
    // The one must be 64 bits wide: inputs go up to 34, too far for shifting a 32-bit int.
    mask |= std::uint64_t{1} << input;
}

void Lesion::clampNeuron(int neuron, double firing) {
    if (neuron < 0) throw std::invalid_argument("neuron " + std::to_string(neuron) + " is out of range");
    // Negated so that NaN, which fails both comparisons, is refused as well.
    if (!(firing >= 0.0 && firing <= 1.0))
        throw std::invalid_argument("the firing of clamped neuron " + std::to_string(neuron) +
                                    " must be in [0, 1], got " + formatNumber(firing));
    for (const Clamp& c : neuronClamps) {
        if (c.neuron == neuron)
            throw std::invalid_argument("neuron " + std::to_string(neuron) + " is clamped twice");
    }
    neuronClamps.push_back({neuron, firing});
}

std::vector<int> Lesion::heldInputs() const {
    std::vector<int> inputs;
    for (int j = 0; j < inputCount; ++j) {
        if (holds(j)) inputs.push_back(j);
    }
    return inputs;
}

std::string Lesion::describe() const {
    if (empty()) return "none";
    std::string text;
    if (mask != 0) {
        text = "inputs";
        for (int j = 0; j < inputCount; ++j) {
            if (!holds(j)) continue;
            // Folds consecutive inputs into a range, then j jumps to its end: 0, 1, 2 and 30 come
            // out as "0-2 30".
            int last = j;
            while (last + 1 < inputCount && holds(last + 1)) ++last;
            text += " " + std::to_string(j) + (last > j ? "-" + std::to_string(last) : "");
            j = last;
        }
    }
    if (!neuronClamps.empty()) {
        text += text.empty() ? "neurons" : "; neurons";
        for (const Clamp& c : neuronClamps)
            text += " " + std::to_string(c.neuron) + "=" + formatNumber(c.firing);
    }
    return text;
}

// Clamps are compared position by position, so the same clamps added in another order make unequal
// sets.
bool Lesion::operator==(const Lesion& other) const {
    if (mask != other.mask || neuronClamps.size() != other.neuronClamps.size()) return false;
    for (std::size_t i = 0; i < neuronClamps.size(); ++i) {
        if (neuronClamps[i].neuron != other.neuronClamps[i].neuron ||
            neuronClamps[i].firing != other.neuronClamps[i].firing)
            return false;
    }
    return true;
}

}  // namespace orbilon
