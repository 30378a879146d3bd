/*
 * Draws the agent's values as rows of bars that adapt to the space given. layoutOf derives the
 * number of rows, their height and the bar sizes from the area alone; rowShown, labelsShown and
 * barSlot each ask it afresh, so their answers agree without stored state. draw walks the table
 * from rows(), places frames and bars by those answers and takes values from the list the row
 * names. The table's order also indexes rowColour and keptRank, so the three must change together.
 */
#include <orbilon/app/SensesPanel.h>

#include <algorithm>
#include <cmath>

#include <wx/brush.h>
#include <wx/control.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/pen.h>

namespace orbilon {

namespace {
constexpr int padding = 8;
constexpr int labelHeight = 14;
constexpr int barWidth = 16;
constexpr int barGap = 5;
// Rows share the height, but never sprawl; with labels they stay readable
// down to the smallest labelled row, without them down to the smallest bare
// row, which keeps a gap of bareGap below its bars.
constexpr int largestRow = 70;
// Leaves 28 - 14 - 8 = 6 pixels for the bars under a label.
constexpr int smallestLabelledRow = 28;
// Leaves 12 - 4 = 8 pixels for the bars.
constexpr int smallestBareRow = 12;
constexpr int bareGap = 4;
// A bar and its gap need at least this many pixels across.
constexpr int smallestPitch = 3;
// Must be no less than the largest count in rows(), or that row's bars would run past the area.
constexpr std::size_t widestRow = 8;
// The picture keeps this share of the client area beside a narrowed panel.
constexpr int pictureShareTop = 3;
constexpr int pictureShareBottom = 5;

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

// Rows in the order they give way, last first: the commands stay longest,
// the body's own inputs go first.
constexpr std::size_t keptRank[] = {1, 2, 3, 4, 5, 0};

// The defaults mean that nothing is shown, which is what layoutOf returns for an area too small
// for even one row.
struct Layout {
    std::size_t rowsShown = 0;
    bool labelled = false;
    int rowHeight = 0;
    int pitch = 0;
    int barWidth = 0;

    // With five rows shown, row 4 (rank 5) goes while row 5 (rank 0) stays and moves up to place
    // 4.
    bool shows(std::size_t row) const { return keptRank[row] < rowsShown; }
    // The row's place from the top among the rows shown.
    int place(std::size_t row) const {
        int before = 0;
        for (std::size_t r = 0; r < row; ++r) before += shows(r) ? 1 : 0;
        return before;
    }
};

Layout layoutOf(const wxRect& area) {
    Layout layout;
    // At width 240 the share is (240 - 16) / 8 = 28, capped to a pitch of 21: bar 16, gap 5. At
    // width 64 the pitch is 6: bar 5, gap 1. Below width 40 it falls under 3 and nothing is shown.
    layout.pitch = std::min(barWidth + barGap, (area.width - 2 * padding) / static_cast<int>(widestRow));
    if (layout.pitch < smallestPitch) return layout;
    const int gap = std::max(1, layout.pitch * barGap / (barWidth + barGap));
    layout.barWidth = layout.pitch - gap;

    const int height = area.height - padding;
    // Tries all rows first and drops one at a time, so labels go before any row does. A height of
    // 176 gives 168 / 6 = 28, just enough for labels; 100 gives six bare rows of 15; 70 gives 62 /
    // 6 = 10, too low, then five rows of 12.
    for (std::size_t shown = SensesPanel::rows().size(); shown > 0; --shown) {
        const int share = height / static_cast<int>(shown);
        if (share < smallestBareRow) continue;
        layout.rowsShown = shown;
        layout.labelled = share >= smallestLabelledRow;
        layout.rowHeight = std::min(share, largestRow);
        return layout;
    }
    return layout;
}
}  // namespace

int SensesPanel::widthIn(int clientWidth) {
    // A client of 1000 gives 400, cut to 240; 300 gives 120; 100 gives 40, raised to 64; 50 ends
    // at 50, the client's own width.
    const int beside = std::max(0, clientWidth) * (pictureShareBottom - pictureShareTop) / pictureShareBottom;
    return std::min(std::max(0, clientWidth), std::clamp(beside, narrowestWidth, width));
}

const std::vector<SensesPanel::Row>& SensesPanel::rows() {
    // Each row is a run of `count` values from `first` in its list; the input runs join up without
    // gaps from 0 to 34.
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

bool SensesPanel::rowShown(const wxRect& area, std::size_t row) {
    // The range test comes first because shows() indexes keptRank unchecked.
    return row < rows().size() && layoutOf(area).shows(row);
}

bool SensesPanel::labelsShown(const wxRect& area) { return layoutOf(area).labelled; }

wxRect SensesPanel::barSlot(const wxRect& area, std::size_t row, std::size_t index) {
    const Layout layout = layoutOf(area);
    if (row >= rows().size() || !layout.shows(row)) return wxRect();
    // In a 240 by 500 area at the origin, rows are 70 high. Row 1, bar 2 has its top at 8 + 70 =
    // 78, so the slot starts at y = 78 + 14 = 92 and x = 8 + 2 * 21 = 50, and is 16 wide and 48
    // high. `index` is not checked against the row's count.
    const int top = area.y + padding + layout.place(row) * layout.rowHeight;
    const int barTop = layout.labelled ? top + labelHeight : top;
    const int barBottom = top + layout.rowHeight - (layout.labelled ? padding : bareGap);
    return wxRect(area.x + padding + static_cast<int>(index) * layout.pitch, barTop, layout.barWidth,
                  std::max(1, barBottom - barTop));
}

wxFont SensesPanel::labelFont() { return wxFont(wxFontInfo(8)); }

int SensesPanel::barHeight(const wxRect& slot, float value) {
    if (!(value > 0.0f)) return 0;  // also for NaN
    // In a slot 48 high, 0.5 fills 24 pixels, 2.0 fills all 48, and 0.01 rounds to none.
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
    // Set before any label is measured, since Ellipsize and GetTextExtent use the context's
    // current font.
    dc.SetFont(labelFont());
    dc.SetTextForeground(textColour);

    const bool labelled = labelsShown(area);
    const std::vector<Row>& table = rows();
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (!rowShown(area, row)) continue;
        const Row& r = table[row];
        const std::vector<float>& values = r.outputs ? outputs : inputs;
        const wxRect first = barSlot(area, row, 0);
        if (labelled) {
            // The same margin on the right as on the left.
            const int room = area.width - 2 * (first.x - area.x);
            const wxString label =
                wxControl::Ellipsize(wxString::FromUTF8(r.label), dc, wxELLIPSIZE_END, room);
            // Even the shortened text can be wider than a very narrow panel; the label is then
            // left out.
            if (dc.GetTextExtent(label).x <= room) dc.DrawText(label, first.x, first.y - labelHeight);
        }
        for (std::size_t i = 0; i < r.count; ++i) {
            const wxRect slot = barSlot(area, row, i);
            dc.SetPen(wxPen(slotColour));
            dc.SetBrush(*wxWHITE_BRUSH);
            // The frame lies one pixel outside the slot, so a full bar does not cover it.
            dc.DrawRectangle(slot.x - 1, slot.y - 1, slot.width + 2, slot.height + 2);
            const std::size_t at = r.first + i;
            // Values missing from a short or empty list count as 0 and leave the slot empty.
            const float value = at < values.size() ? values[at] : 0.0f;
            const int filled = barHeight(slot, value);
            if (filled > 0) {
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(rowColour(row)));
                // Bars grow upwards from the slot's bottom edge.
                dc.DrawRectangle(slot.x, slot.y + slot.height - filled, slot.width, filled);
            }
        }
    }
    dc.SetFont(font);
    dc.SetPen(pen);
    dc.SetBrush(brush);
}

}  // namespace orbilon
