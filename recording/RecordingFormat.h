#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orbilon {

struct RecordedStep;
struct RecordingShape;

// The layout of a recording file, shared by the writer and the reader. Every
// per-step series is a dataset whose first dimension counts the recorded
// steps; its attributes "columns" and "units" name its last dimension, and
// "dimensions" names every dimension. Contacts, whose number changes from
// step to step, are a flat dataset of rows with each step's first row and
// count in another.
class RecordingFormat {
public:
    static constexpr const char* name = "orbilon-recording";
    // Raised whenever a file written by this version could not be read by an
    // older reader.
    static constexpr int version = 1;

    enum class Element { float64, float32, uint64 };
    enum class Id {
        step, time, poses, inputs, sensed, outputs, pushes, neuronStates, neuronFiring, reward
    };
    // What one row of a series spreads over after its first dimension.
    enum class Per { step, body, agent, neuron };

    struct Series {
        Id id;
        const char* name;
        Element element;
        Per per;
        std::vector<std::string> columns;  // of a row of one body or agent; empty per neuron
        std::vector<std::string> units;    // one per column (one for all per neuron)
        const char* description;

        // The dimensions after the first; empty for a series of scalars.
        std::vector<std::size_t> innerDimensions(const RecordingShape& shape) const;
        std::size_t rowLength(const RecordingShape& shape) const;
        // The names of the last dimension's entries for this shape.
        std::vector<std::string> columnsFor(const RecordingShape& shape) const;
        std::vector<std::string> unitsFor(const RecordingShape& shape) const;
        std::vector<std::string> dimensionNames() const;
    };

    // Every per-step series, in the order they are written: series()[i].id
    // is Id(i).
    static const std::vector<Series>& series();
    static std::size_t elementSize(Element element);

    // Where a step keeps a series' row, and sizing it.
    static void* data(RecordedStep& step, Id id);
    static const void* data(const RecordedStep& step, Id id);
    static void resize(RecordedStep& step, Id id, std::size_t length);

    // The contacts: the flat rows and, per step, the first row and the count.
    static constexpr const char* contactsName = "contacts";
    static constexpr const char* contactRangesName = "contact_ranges";
    static constexpr std::size_t contactColumns = 5;
    static const std::vector<std::string>& contactColumnNames();
    static const std::vector<std::string>& contactUnits();
};

}  // namespace orbilon
