/*
 * Reads Python's loose forms of a lesion into the scenario layer's types and can show a lesion as
 * a dict. Input lists of either form end up as one comma-separated text for Lesion::parseInputs,
 * while clamps are either parsed from text or gathered one by one in a Lesion. applyTo() joins
 * both halves and hands them to the controller. The parsers' and the lesion's
 * std::invalid_argument is turned into a ValueError on the way.
 */
#include "LesionArguments.h"

#include <stdexcept>
#include <string>

#include <pybind11/stl.h>

namespace orbilon {

namespace py = pybind11;

namespace lesions {

namespace {

[[noreturn]] void fail(const std::string& message) { throw py::value_error(message); }

std::string typeName(py::handle value) {
    return std::string(py::str(py::type::of(value).attr("__name__")));
}

// bool is a subclass of int in Python, so it has to be ruled out first; __index__ lets NumPy
// integers in.
bool isInteger(py::handle value) {
    return !py::isinstance<py::bool_>(value) && !py::isinstance<py::float_>(value) &&
           (py::isinstance<py::int_>(value) || py::hasattr(value, "__index__"));
}

// An input index as text for the scenario layer's parser; a negative one is
// refused here, where the parser would call it an unknown word.
std::string inputText(py::handle value) {
    // Compared and printed as a Python int, so a number too large for a C++ int still reaches the
    // parser as its full digits.
    const py::int_ index(py::reinterpret_borrow<py::object>(value).attr("__index__")());
    if (index < py::int_(0))
        fail("input " + std::string(py::repr(index)) + " is out of range: inputs are 0 to 34");
    return std::string(py::repr(index));
}

// Only std::invalid_argument is translated; other exceptions pass through unchanged.
template <class Parse>
auto parsed(const std::string& text, Parse parse) -> decltype(parse(text)) {
    try {
        return parse(text);
    } catch (const std::invalid_argument& e) {
        fail(e.what());
    }
}

}  // namespace

std::vector<int> inputsFrom(py::handle value, const char* what) {
    if (value.is_none()) return {};
    std::string list;
    // Strings come before sequences because a str is a sequence too: "12" would otherwise be read
    // as "1" and "2". Bytes are refused below, as their items are ints.
    if (py::isinstance<py::str>(value)) {
        list = value.cast<std::string>();
        if (list.empty()) return {};
    } else if (py::isinstance<py::sequence>(value) && !py::isinstance<py::bytes>(value)) {
        for (py::handle item : value) {
            std::string word;
            if (py::isinstance<py::str>(item))
                word = item.cast<std::string>();
            else if (isInteger(item))
                word = inputText(item);
            else
                fail(std::string(what) + " must hold input names and indices, got " + typeName(item));
            // Joined so that both forms obey the same parser: ["eyes", 12] becomes "eyes,12".
            list += (list.empty() ? "" : ",") + word;
        }
        if (list.empty()) return {};
    } else {
        fail(std::string(what) + " must be None, a string such as \"eyes,touch,12\" or a sequence of "
             "input names and indices, got " + typeName(value));
    }
    return parsed(list, [](const std::string& text) { return Lesion::parseInputs(text); });
}

std::vector<Lesion::Clamp> clampsFrom(py::handle value) {
    if (value.is_none()) return {};
    if (py::isinstance<py::str>(value)) {
        const auto list = value.cast<std::string>();
        if (list.empty()) return {};
        return parsed(list, [](const std::string& text) { return Lesion::parseClamps(text); });
    }
    // Collects the clamps so that clampNeuron() checks each one as it is added.
    Lesion seen;
    const auto clampOne = [&seen](py::handle neuron, double firing) {
        if (!isInteger(neuron))
            fail("a clamped neuron must be an int index, got " + typeName(neuron));
        const py::int_ index(py::reinterpret_borrow<py::object>(neuron).attr("__index__")());
        // Checked before the cast to int, so a huge index gets this message and not a cast error.
        // 1048576 itself still passes; whether the controller has such a neuron is left to
        // setLesion().
        if (index < py::int_(0) || index > py::int_(1 << 20))
            fail("neuron " + std::string(py::repr(index)) + " is out of range");
        try {
            seen.clampNeuron(index.cast<int>(), firing);
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
    };
    if (py::isinstance<py::dict>(value)) {
        for (auto item : value.cast<py::dict>()) {
            // Refused before the cast below, whose failure would be a cast_error and not a
            // ValueError.
            if (py::isinstance<py::str>(item.second) || !py::hasattr(item.second, "__float__"))
                fail("the firing of a clamped neuron must be a number in [0, 1], got " +
                     typeName(item.second));
            clampOne(item.first, item.second.cast<double>());
        }
    } else if (py::isinstance<py::sequence>(value) && !py::isinstance<py::bytes>(value)) {
        // A bare index means a silent neuron: [3, 5] gives the same clamps as {3: 0.0, 5: 0.0}.
        for (py::handle neuron : value) clampOne(neuron, 0.0);
    } else {
        fail("clamp must be None, a string such as \"3,5=0.5\", a sequence of neuron indices or a "
             "dict {neuron: firing}, got " + typeName(value));
    }
    return seen.clamps();
}

Lesion lesionFrom(py::handle lesion, py::handle clamp) {
    return Lesion(inputsFrom(lesion, "lesion"), clampsFrom(clamp));
}

// Only None counts as not given. An empty string or list is given, and so lets applyTo() clear a
// lesion.
bool given(py::handle lesion, py::handle clamp) { return !lesion.is_none() || !clamp.is_none(); }

void applyTo(Controller& controller, py::handle lesion, py::handle clamp) {
    if (!given(lesion, clamp)) return;
    // Built from both arguments together, not merged with the present lesion: with clamp alone,
    // the new lesion holds no inputs.
    const Lesion chosen = lesionFrom(lesion, clamp);
    try {
        controller.setLesion(chosen);
    } catch (const std::invalid_argument& e) {
        fail(e.what());
    }
}

py::dict describe(const Lesion& lesion) {
    py::dict clamps;
    // Keyed by neuron index, the dict form that clampsFrom() reads back.
    for (const Lesion::Clamp& c : lesion.clamps()) clamps[py::int_(c.neuron)] = py::float_(c.firing);
    py::dict result;
    result["inputs"] = py::tuple(py::cast(lesion.heldInputs()));
    result["clamp"] = clamps;
    return result;
}

}  // namespace lesions

}  // namespace orbilon
