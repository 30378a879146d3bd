#pragma once

#include <cstddef>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>

class wxDC;

namespace orbilon {

// The agent's 35 inputs and 5 outputs as bars, one row per group: the two
// eyes' seven cells, the two rings of eight touch cells, the body's own
// inputs (axis length, forward and backward push of each half) and the five
// commands. A bar's height is its value on [0, 1].
//
// In a small area the panel gives way step by step: rows shrink to a
// minimum, then the labels go, then rows go, the body's own inputs first and
// the commands last. Bars narrow with the area's width, and labels too wide
// for it are shortened.
class SensesPanel {
public:
    // The panel's width when there is room for it.
    static constexpr int width = 240;
    static constexpr int narrowestWidth = 64;

    // The panel's width in a client area `clientWidth` pixels wide: the
    // full width while the picture beside it keeps three fifths of the
    // area, narrower down to narrowestWidth, never wider than the area.
    static int widthIn(int clientWidth);

    struct Row {
        const char* label;
        bool outputs;  // false: a run of inputs
        std::size_t first;
        std::size_t count;
    };
    static const std::vector<Row>& rows();

    // Whether row `row` has room in `area`.
    static bool rowShown(const wxRect& area, std::size_t row);
    // Whether the rows shown in `area` carry their labels.
    static bool labelsShown(const wxRect& area);
    // Where bar `index` of row `row` goes when the panel fills `area`; an
    // empty rectangle for a row that is not shown.
    static wxRect barSlot(const wxRect& area, std::size_t row, std::size_t index);
    // The font of the row labels.
    static wxFont labelFont();
    // Pixels of a bar's slot filled for `value`.
    static int barHeight(const wxRect& slot, float value);

    // Draws inside `area` only. Pen and brush are left as they were found.
    static void draw(wxDC& dc, const wxRect& area, const std::vector<float>& inputs,
                     const std::vector<float>& outputs);
};

}  // namespace orbilon
