#include <orbilon/app/SensesPanel.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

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
constexpr int smallestLabelledRow = 28;
constexpr int smallestBareRow = 12;
constexpr int bareGap = 4;
// A bar and its gap need at least this many pixels across; only the
// neurons' bars get thinner, and touch when they have a pixel each.
constexpr int smallestPitch = 3;
constexpr int widestSensorRow = 8;
// The picture keeps this share of the client area beside a narrowed panel.
constexpr int pictureShareTop = 3;
constexpr int pictureShareBottom = 5;

const wxColour panelColour(248, 248, 248);
const wxColour slotColour(200, 200, 200);
const wxColour textColour(60, 60, 60);
const wxColour inputColour(230, 140, 20);
const wxColour touchColour(40, 150, 70);
const wxColour bodyColour(90, 90, 200);
const wxColour neuronColour(150, 60, 180);
const wxColour outputColour(200, 40, 40);
// A slot whose value the controller does not get, and its cross; a slot
// too thin for a cross is darker instead.
const wxColour heldSlotColour(205, 205, 205);
const wxColour thinHeldSlotColour(80, 80, 80);
const wxColour crossColour(70, 70, 70);
constexpr int thinnestCrossed = 3;
constexpr int greyLevel = 150;

struct SensorRow {
    const char* label;
    std::size_t first;
    std::size_t count;
    const wxColour& colour;
};

// The agent's input layout, by the parts of the body that sense.
const SensorRow sensorRows[] = {
    {"right eye", 0, 7, inputColour},
    {"left eye", 7, 7, inputColour},
    {"right touch", 14, 8, touchColour},
    {"left touch", 22, 8, touchColour},
    {"axis; push: R fwd, R back, L fwd, L back", 30, 5, bodyColour},
};
constexpr std::size_t sensorRowCount = std::size(sensorRows);
const char* const outputLabel = "out: R fwd, R back, L fwd, L back, length";

// The gap that goes with a pitch: a quarter of it, at least a pixel while
// the bars have one each.
int gapFor(int pitch) { return pitch >= smallestPitch ? std::max(1, pitch * barGap / (barWidth + barGap)) : pitch - 1; }

wxColour greyed(const wxColour& colour) {
    const auto mix = [](unsigned char c) { return static_cast<unsigned char>((c + 2 * greyLevel) / 3); };
    return wxColour(mix(colour.Red()), mix(colour.Green()), mix(colour.Blue()));
}

std::string neuronLabel(std::size_t neurons) {
    return std::to_string(neurons) + (neurons == 1 ? " neuron" : " neurons") + ": firing";
}

bool marked(std::uint64_t mask, std::size_t at) {
    return at < std::numeric_limits<std::uint64_t>::digits && ((mask >> at) & 1u) != 0;
}
}  // namespace

int SensesPanel::widthIn(int clientWidth) {
    // A client of 1000 gives 400, cut to 240; 300 gives 120; 100 gives 40, raised to 64; 50 ends
    // at 50, the client's own width.
    const int beside = std::max(0, clientWidth) * (pictureShareBottom - pictureShareTop) / pictureShareBottom;
    return std::min(std::max(0, clientWidth), std::clamp(beside, narrowestWidth, width));
}

SensesPanel::SensesPanel(const wxRect& area_, std::size_t neurons) : area(area_) {
    for (const SensorRow& r : sensorRows) table.push_back({r.label, Source::inputs, r.first, r.count, r.colour});
    if (neurons > 0) table.push_back({neuronLabel(neurons), Source::neurons, 0, neurons, neuronColour});
    table.push_back({outputLabel, Source::outputs, 0, 5, outputColour});
    shown.assign(table.size(), false);

    const int across = area.width - 2 * padding;
    common.pitch = std::min(barWidth + barGap, across / widestSensorRow);
    if (common.pitch < smallestPitch) return;
    common.barWidth = common.pitch - gapFor(common.pitch);
    const bool neuronsFit = neurons > 0 && neurons <= static_cast<std::size_t>(across);
    if (neuronsFit) {
        neuronSpacing.pitch = std::min(common.pitch, across / static_cast<int>(neurons));
        neuronSpacing.barWidth = neuronSpacing.pitch - gapFor(neuronSpacing.pitch);
    }

    // The rows by how long they stay: the commands, the neurons, then the
    // senses from the top, the body's own inputs last.
    std::vector<std::size_t> kept{table.size() - 1};
    if (neuronsFit) kept.push_back(sensorRowCount);
    for (std::size_t row = 0; row < sensorRowCount; ++row) kept.push_back(row);

    const int height = area.height - padding;
    for (std::size_t count = kept.size(); count > 0; --count) {
        const int share = height / static_cast<int>(count);
        if (share < smallestBareRow) continue;
        for (std::size_t k = 0; k < count; ++k) shown[kept[k]] = true;
        labelled = share >= smallestLabelledRow;
        rowHeight = std::min(share, largestRow);
        return;
    }
}

bool SensesPanel::rowShown(std::size_t row) const { return row < table.size() && shown[row]; }

int SensesPanel::place(std::size_t row) const {
    return static_cast<int>(std::count(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(row), true));
}

const SensesPanel::Spacing& SensesPanel::spacingOf(std::size_t row) const {
    return table[row].source == Source::neurons ? neuronSpacing : common;
}

wxRect SensesPanel::barSlot(std::size_t row, std::size_t index) const {
    if (!rowShown(row)) return wxRect();
    const int top = area.y + padding + place(row) * rowHeight;
    const int barTop = labelled ? top + labelHeight : top;
    const int barBottom = top + rowHeight - (labelled ? padding : bareGap);
    const Spacing& spacing = spacingOf(row);
    return wxRect(area.x + padding + static_cast<int>(index) * spacing.pitch, barTop, spacing.barWidth,
                  std::max(1, barBottom - barTop));
}

wxFont SensesPanel::labelFont() { return wxFont(wxFontInfo(8)); }

int SensesPanel::barHeight(const wxRect& slot, float value) {
    if (!(value > 0.0f)) return 0;  // also for NaN
    const float filled = std::min(value, 1.0f);
    return static_cast<int>(std::lround(filled * static_cast<float>(slot.height)));
}

void SensesPanel::draw(wxDC& dc, const AgentSenses& senses) const {
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    const wxFont font = dc.GetFont();

    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(panelColour));
    dc.DrawRectangle(area);
    dc.SetFont(labelFont());
    dc.SetTextForeground(textColour);
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (!shown[row]) continue;
        if (labelled) drawLabel(dc, row);
        drawRow(dc, row, senses);
    }
    dc.SetFont(font);
    dc.SetPen(pen);
    dc.SetBrush(brush);
}

void SensesPanel::drawLabel(wxDC& dc, std::size_t row) const {
    const wxRect first = barSlot(row, 0);
    // The same margin on the right as on the left.
    const int room = area.width - 2 * (first.x - area.x);
    const wxString label =
        wxControl::Ellipsize(wxString::FromUTF8(table[row].label), dc, wxELLIPSIZE_END, room);
    if (dc.GetTextExtent(label).x <= room) dc.DrawText(label, first.x, first.y - labelHeight);
}

void SensesPanel::drawRow(wxDC& dc, std::size_t row, const AgentSenses& senses) const {
    const Row& r = table[row];
    const std::vector<float>& values =
        r.source == Source::inputs ? senses.inputs : r.source == Source::neurons ? senses.neurons : senses.outputs;
    const std::uint64_t marks =
        r.source == Source::inputs ? senses.heldInputs : r.source == Source::neurons ? senses.clampedNeurons : 0;
    const bool oneOutline = touching(row);
    if (oneOutline) {
        const wxRect first = barSlot(row, 0);
        const wxRect last = barSlot(row, r.count - 1);
        dc.SetPen(wxPen(slotColour));
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(first.x - 1, first.y - 1, last.GetRight() - first.x + 3, first.height + 2);
    }
    for (std::size_t i = 0; i < r.count; ++i) {
        const wxRect slot = barSlot(row, i);
        const std::size_t at = r.first + i;
        const bool held = marked(marks, at);
        const bool crossed = held && slot.width >= thinnestCrossed;
        const wxColour& heldColour = crossed ? heldSlotColour : thinHeldSlotColour;
        if (oneOutline) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            if (held) {
                dc.SetBrush(wxBrush(heldColour));
                dc.DrawRectangle(slot);
            }
        } else {
            dc.SetPen(wxPen(slotColour));
            dc.SetBrush(held ? wxBrush(heldColour) : *wxWHITE_BRUSH);
            dc.DrawRectangle(slot.x - 1, slot.y - 1, slot.width + 2, slot.height + 2);
        }
        const float value = at < values.size() ? values[at] : 0.0f;
        const int filled = barHeight(slot, value);
        if (filled > 0) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(held ? greyed(r.colour) : r.colour));
            dc.DrawRectangle(slot.x, slot.y + slot.height - filled, slot.width, filled);
        }
        if (crossed) {
            // Corner to corner; a line leaves out its last point.
            dc.SetPen(wxPen(crossColour));
            dc.DrawLine(slot.x, slot.y, slot.x + slot.width, slot.y + slot.height);
            dc.DrawLine(slot.x, slot.y + slot.height - 1, slot.x + slot.width, slot.y - 1);
        }
    }
}

}  // namespace orbilon
