/*
 * Holds the table of the series in a recording and answers questions about it: each series'
 * dimensions, column names and units for a given shape, and where its values lie in a
 * RecordedStep. Code that writes or reads a recording can thus loop over series() and treat each
 * entry alike. The table is built once, in the order of the Id values, so that an id also serves
 * as an index. A new series needs an entry in makeSeries() at its id's place and a case in data()
 * and resize().
 */
#include <orbilon/recording/RecordingFormat.h>

#include <stdexcept>

#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/RecordingShape.h>

namespace orbilon {

namespace {

const char* const lengthUnit = "world units";
const char* const angleUnit = "radians, counter-clockwise";
const char* const forceUnit = "force (mass x world units / s)";

// Counts from 0: numbered("right eye", 7) gives "right eye 0" to "right eye 6".
std::vector<std::string> numbered(const std::string& stem, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(stem + " " + std::to_string(i));
    return names;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

std::vector<std::string> repeated(const std::string& unit, std::size_t count) {
    return std::vector<std::string>(count, unit);
}

// The agent's 35 inputs, in the controller's order.
std::vector<std::string> inputNames() {
    // The order is the meaning of each column: 0 to 6 right eye, 7 to 13 left eye, 14 to 21 right
    // touch, 22 to 29 left touch, 30 axis length, 31 to 34 the pushes. Moving a group here would
    // mislabel the data, since the values themselves are not reordered.
    return joined({numbered("right eye", 7), numbered("left eye", 7), numbered("right touch", 8),
                   numbered("left touch", 8),
                   {"axis length", "right push forward", "right push backward", "left push forward",
                    "left push backward"}});
}

std::vector<std::string> inputUnits() {
    // Must run parallel to inputNames(): 14 eye cells, 16 touch cells, 1 axis and 4 pushes make
    // the same 35 entries.
    return joined({repeated("covered part of the eye cell, 0 to 1", 14),
                   repeated("contact force over the cell's scale, 0 to 1", 16),
                   {"axis over the longest rest length (0.8)"},
                   repeated("momentum along the heading over the full drive force, 0 to 1", 4)});
}

std::vector<RecordingFormat::Series> makeSeries() {
    using E = RecordingFormat::Element;
    using I = RecordingFormat::Id;
    using P = RecordingFormat::Per;
    const std::vector<std::string> outputs{"right forward", "right backward", "left forward", "left backward",
                                           "length"};
    const std::vector<std::string> outputUnits{
        "fraction of the full drive", "fraction of the full drive", "fraction of the full drive",
        "fraction of the full drive", "fraction of the longest rest length (0.8)"};
    // Entries stand in the order of the Id values, which series() checks. Columns and units must
    // have equal length, except for the neuron series: their columns depend on the shape, so they
    // are left empty here and their one unit is repeated by unitsFor().
    return {
        {I::step, "step", E::uint64, P::step, {"step"}, {"steps"}, "the world's step counter after the step"},
        {I::time, "time", E::float64, P::step, {"time"}, {"seconds"}, "simulated time after the step"},
        {I::poses, "poses", E::float64, P::body, {"x", "y", "angle"}, {lengthUnit, lengthUnit, angleUnit},
         "every moving body's pose after the step; rows as the attribute 'bodies' names them"},
        {I::inputs, "inputs", E::float32, P::agent, inputNames(), inputUnits(),
         "what each agent's controller received in the step, its lesion's inputs held at 0"},
        {I::sensed, "sensed", E::float32, P::agent, inputNames(), inputUnits(),
         "what each agent sensed in the step, whatever its lesion"},
        {I::outputs, "outputs", E::float32, P::agent, outputs, outputUnits,
         "each agent's commands of the step, in [0, 1]"},
        {I::pushes, "pushes", E::float64, P::agent, {"left x", "left y", "right x", "right y"},
         repeated(forceUnit, 4), "each drive's force in the step, as the window draws it"},
        {I::neuronStates, "neuron_states", E::float64, P::neuron, {}, {"1"},
         "every agent's neuron states after the step, agent by agent (attribute 'neuron_counts')"},
        {I::neuronFiring, "neuron_firing", E::float64, P::neuron, {}, {"1 (0 to 1)"},
         "every agent's neurons' firing after the step"},
        {I::reward, "reward", E::float64, P::step, {"reward"}, {"the task's"},
         "the task's reward for the step; NaN without a task"},
    };
}

}  // namespace

const std::vector<RecordingFormat::Series>& RecordingFormat::series() {
    // A local static is initialised once, even when several threads make the first call together.
    // If the order check throws, it stays uninitialised and the next call tries again.
    static const std::vector<Series> all = [] {
        std::vector<Series> made = makeSeries();
        for (std::size_t i = 0; i < made.size(); ++i)
            if (made[i].id != static_cast<Id>(i)) throw std::logic_error("the series are out of their ids' order");
        return made;
    }();
    return all;
}

// Gives the dimensions after the row dimension. A per-step series with one column has none, so its
// dataset is a plain list with one value per step; poses of 4 bodies give {4, 3}. An agent or body
// count of 0 appears as a 0 here and is not left out.
std::vector<std::size_t> RecordingFormat::Series::innerDimensions(const RecordingShape& shape) const {
    switch (per) {
        case Per::step:
            return columns.size() == 1 ? std::vector<std::size_t>{} : std::vector<std::size_t>{columns.size()};
        case Per::body: return {shape.bodyCount(), columns.size()};
        case Per::agent: return {shape.agentCount, columns.size()};
        case Per::neuron: return {shape.neuronTotal()};
    }
    return {};
}

// Values per recorded step, in elements and not bytes. Without inner dimensions the product stays
// 1, which is right for a scalar such as the time; any dimension of 0 makes it 0, and
// RecordingFile then creates no dataset for the series.
std::size_t RecordingFormat::Series::rowLength(const RecordingShape& shape) const {
    std::size_t n = 1;
    for (std::size_t d : innerDimensions(shape)) n *= d;
    return n;
}

// Neuron columns are named agent by agent, in the order in which the states are laid out. Neuron
// counts {2, 1} give "agent 0 neuron 0", "agent 0 neuron 1", "agent 1 neuron 0"; an agent with no
// neurons adds no name.
std::vector<std::string> RecordingFormat::Series::columnsFor(const RecordingShape& shape) const {
    if (per != Per::neuron) return columns;
    std::vector<std::string> names;
    for (std::size_t a = 0; a < shape.neuronCounts.size(); ++a)
        for (std::size_t j = 0; j < shape.neuronCounts[a]; ++j)
            names.push_back("agent " + std::to_string(a) + " neuron " + std::to_string(j));
    return names;
}

std::vector<std::string> RecordingFormat::Series::unitsFor(const RecordingShape& shape) const {
    if (per != Per::neuron) return units;
    // Needs at least one unit in the table entry, because front() of an empty vector is undefined.
    // The result has one unit for each name from columnsFor().
    return repeated(units.front(), shape.neuronTotal());
}

// Must name the row dimension plus each one innerDimensions() returns, including the case of a
// single column per step, where "column" is dropped.
std::vector<std::string> RecordingFormat::Series::dimensionNames() const {
    switch (per) {
        case Per::step:
            return columns.size() == 1 ? std::vector<std::string>{"recorded step"}
                                       : std::vector<std::string>{"recorded step", "column"};
        case Per::body: return {"recorded step", "body", "column"};
        case Per::agent: return {"recorded step", "agent", "column"};
        case Per::neuron: return {"recorded step", "neuron"};
    }
    return {};
}

std::size_t RecordingFormat::elementSize(Element element) {
    // Both uint64 and float64 take the second branch, as each has 8 bytes. A new element type of
    // another size needs a case of its own.
    return element == Element::float32 ? sizeof(float) : sizeof(double);
}

// Points into the step itself, so the pointer holds only while the step lives and the vector
// behind it is not resized. The element type is lost here; the caller has to take it from the
// series' element.
const void* RecordingFormat::data(const RecordedStep& s, Id id) {
    switch (id) {
        case Id::step: return &s.step;
        case Id::time: return &s.time;
        case Id::poses: return s.poses.data();
        case Id::inputs: return s.inputs.data();
        case Id::sensed: return s.sensed.data();
        case Id::outputs: return s.outputs.data();
        case Id::pushes: return s.pushes.data();
        case Id::neuronStates: return s.neuronStates.data();
        case Id::neuronFiring: return s.neuronFiring.data();
        case Id::reward: return &s.reward;
    }
    throw std::logic_error("unknown series");
}

void* RecordingFormat::data(RecordedStep& s, Id id) {
    // Casting const away is allowed because the step passed in is not const; this way the two
    // overloads share one switch.
    return const_cast<void*>(data(static_cast<const RecordedStep&>(s), id));
}

// Here n counts elements, as rowLength() does. For the scalar series it is ignored, since their
// one value is a member of the step.
void RecordingFormat::resize(RecordedStep& s, Id id, std::size_t n) {
    switch (id) {
        case Id::poses: s.poses.resize(n); break;
        case Id::inputs: s.inputs.resize(n); break;
        case Id::sensed: s.sensed.resize(n); break;
        case Id::outputs: s.outputs.resize(n); break;
        case Id::pushes: s.pushes.resize(n); break;
        case Id::neuronStates: s.neuronStates.resize(n); break;
        case Id::neuronFiring: s.neuronFiring.resize(n); break;
        case Id::step:
        case Id::time:
        case Id::reward: break;  // scalars
    }
}

const std::vector<std::string>& RecordingFormat::contactColumnNames() {
    // The order of the values within a contact's row; contactUnits() follows it entry by entry, so
    // the two lists have to change together.
    static const std::vector<std::string> names{"point x", "point y", "normal x", "normal y", "force"};
    return names;
}

const std::vector<std::string>& RecordingFormat::contactUnits() {
    static const std::vector<std::string> units{lengthUnit, lengthUnit, "1 (unit vector)", "1 (unit vector)",
                                                forceUnit};
    return units;
}

}  // namespace orbilon
