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
class SensesPanel {
public:
    static constexpr int width = 240;

    struct Row {
        const char* label;
        bool outputs;  // false: a run of inputs
        std::size_t first;
        std::size_t count;
    };
    static const std::vector<Row>& rows();

    // Where bar `index` of row `row` goes when the panel fills `area`.
    static wxRect barSlot(const wxRect& area, std::size_t row, std::size_t index);
    // The font of the row labels.
    static wxFont labelFont();
    // Pixels of a bar's slot filled for `value`.
    static int barHeight(const wxRect& slot, float value);

    // Pen and brush are left as they were found.
    static void draw(wxDC& dc, const wxRect& area, const std::vector<float>& inputs,
                     const std::vector<float>& outputs);
};

}  // namespace orbilon
