#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>

#include <orbilon/app/AgentSenses.h>

class wxDC;

namespace orbilon {

// The agent's 35 sensed values, its controller's neurons and its 5 outputs
// as bars, one row per group: the two eyes' seven cells, the two rings of
// eight touch cells, the body's own inputs (axis length, forward and
// backward push of each half), the neurons' firing (for a controller with
// neurons) and the five commands. A bar's height is its value on [0, 1]. An
// input the controller is kept from, or a clamped neuron, is greyed and
// crossed out; its bar still shows what the agent sensed, or the firing the
// neuron is held at.
//
// In a small area the panel gives way step by step: rows shrink to a
// minimum, then the labels go, then rows go, the body's own inputs first,
// the neurons next to last and the commands last. Bars narrow with the
// area's width, and labels too wide for it are shortened. Many neurons get
// thin bars, down to one pixel each; a row that cannot hold them all goes.
class SensesPanel {
public:
    // The panel's width when there is room for it.
    static constexpr int width = 240;
    static constexpr int narrowestWidth = 64;

    // The panel's width in a client area `clientWidth` pixels wide: the
    // full width while the picture beside it keeps three fifths of the
    // area, narrower down to narrowestWidth, never wider than the area.
    static int widthIn(int clientWidth);

    enum class Source { inputs, neurons, outputs };
    struct Row {
        std::string label;
        Source source;
        std::size_t first;
        std::size_t count;
        wxColour colour;
    };

    // The panel filling `area`, with a row for `neurons` neurons (0: none).
    SensesPanel(const wxRect& area, std::size_t neurons);

    // Top to bottom.
    const std::vector<Row>& rows() const { return table; }
    bool rowShown(std::size_t row) const;
    // Whether the rows shown carry their labels.
    bool labelsShown() const { return labelled; }
    // Where bar `index` of row `row` goes; an empty rectangle for a row that
    // is not shown.
    wxRect barSlot(std::size_t row, std::size_t index) const;

    // Draws inside the area only. Pen and brush are left as they were found.
    void draw(wxDC& dc, const AgentSenses& senses) const;

    // The font of the row labels.
    static wxFont labelFont();
    // Pixels of a bar's slot filled for `value`.
    static int barHeight(const wxRect& slot, float value);

private:
    struct Spacing {
        int pitch = 0;
        int barWidth = 0;
    };

    // The row's place from the top among the rows shown.
    int place(std::size_t row) const;
    const Spacing& spacingOf(std::size_t row) const;
    // Whether the row's bars touch, so that one outline goes round them all.
    bool touching(std::size_t row) const { return spacingOf(row).pitch == spacingOf(row).barWidth; }
    void drawLabel(wxDC& dc, std::size_t row) const;
    void drawRow(wxDC& dc, std::size_t row, const AgentSenses& senses) const;

    wxRect area;
    std::vector<Row> table;
    // Per row: whether it is shown.
    std::vector<bool> shown;
    bool labelled = false;
    int rowHeight = 0;
    Spacing common;
    Spacing neuronSpacing;
};

}  // namespace orbilon
