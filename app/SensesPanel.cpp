#include <orbilon/app/SensesPanel.h>

#include <algorithm>
#include <cmath>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/pen.h>

namespace orbilon {

namespace {
constexpr int padding = 8;
constexpr int labelHeight = 14;
constexpr int barWidth = 16;
constexpr int barGap = 5;
// Rows share the height, but never get cramped or sprawling.
constexpr int smallestRow = 36;
constexpr int largestRow = 70;

const wxColour panelColour(248, 248, 248);
const wxColour slotColour(200, 200, 200);
const wxColour textColour(60, 60, 60);
const wxColour inputColour(230, 140, 20);
const wxColour touchColour(40, 150, 70);
const wxColour bodyColour(90, 90, 200);
const wxColour outputColour(200, 40, 40);

const wxColour& rowColour(std::size_t row) {
    static const wxColour* colours[] = {&inputColour, &inputColour, &touchColour,
                                        &touchColour, &bodyColour,  &outputColour};
    return *colours[row];
}

int rowHeight(const wxRect& area) {
    const int rows = static_cast<int>(SensesPanel::rows().size());
    return std::clamp((area.height - padding) / rows, smallestRow, largestRow);
}
}  // namespace

const std::vector<SensesPanel::Row>& SensesPanel::rows() {
    static const std::vector<Row> table = {
        {"right eye", false, 0, 7},
        {"left eye", false, 7, 7},
        {"right touch", false, 14, 8},
        {"left touch", false, 22, 8},
        {"axis; push: R fwd, R back, L fwd, L back", false, 30, 5},
        {"out: R fwd, R back, L fwd, L back, length", true, 0, 5},
    };
    return table;
}

wxRect SensesPanel::barSlot(const wxRect& area, std::size_t row, std::size_t index) {
    const int height = rowHeight(area);
    const int top = area.y + padding + static_cast<int>(row) * height;
    const int barTop = top + labelHeight;
    const int barBottom = top + height - padding;
    return wxRect(area.x + padding + static_cast<int>(index) * (barWidth + barGap), barTop, barWidth,
                  std::max(1, barBottom - barTop));
}

wxFont SensesPanel::labelFont() { return wxFont(wxFontInfo(8)); }

int SensesPanel::barHeight(const wxRect& slot, float value) {
    if (!(value > 0.0f)) return 0;  // also for NaN
    const float shown = std::min(value, 1.0f);
    return static_cast<int>(std::lround(shown * static_cast<float>(slot.height)));
}

void SensesPanel::draw(wxDC& dc, const wxRect& area, const std::vector<float>& inputs,
                       const std::vector<float>& outputs) {
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    const wxFont font = dc.GetFont();

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(panelColour));
    dc.DrawRectangle(area);
    dc.SetFont(labelFont());
    dc.SetTextForeground(textColour);

    const std::vector<Row>& table = rows();
    for (std::size_t row = 0; row < table.size(); ++row) {
        const Row& r = table[row];
        const std::vector<float>& values = r.outputs ? outputs : inputs;
        const wxRect first = barSlot(area, row, 0);
        dc.DrawText(r.label, first.x, first.y - labelHeight);
        for (std::size_t i = 0; i < r.count; ++i) {
            const wxRect slot = barSlot(area, row, i);
            dc.SetPen(wxPen(slotColour));
            dc.SetBrush(*wxWHITE_BRUSH);
            dc.DrawRectangle(slot.x - 1, slot.y - 1, slot.width + 2, slot.height + 2);
            const std::size_t at = r.first + i;
            const float value = at < values.size() ? values[at] : 0.0f;
            const int filled = barHeight(slot, value);
            if (filled > 0) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(rowColour(row)));
                dc.DrawRectangle(slot.x, slot.y + slot.height - filled, slot.width, filled);
            }
        }
    }
    dc.SetFont(font);
    dc.SetPen(pen);
    dc.SetBrush(brush);
}

}  // namespace orbilon
