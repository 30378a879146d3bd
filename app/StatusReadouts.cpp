#include <orbilon/app/StatusReadouts.h>

#include <algorithm>
#include <initializer_list>

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/statusbr.h>

namespace orbilon {

namespace {
constexpr int fieldCount = 3;
// Room around a field's text: its border and the inset of the text.
constexpr int textRoom = 12;
const char* const separator = "  ";
const char* const pausedText = "Paused";

// The longest texts fields 0 and 2 hold in a run of any length: the
// counter's largest value, and readouts of hours at maximum speed (a
// thousand times real time is about 50000 steps a second here).
const char* const longestStep = "Step: 4294967295";
const char* const longestReadouts[] = {
    "t = 99999 s  \xc3\x97" "99.99  99999 steps/s",
    "t = 23861 h  \xc3\x97" "9999  999k steps/s",
    "Paused  t = 99999 s",
};

int widest(wxDC& dc, std::initializer_list<const char*> texts) {
    int width = 0;
    for (const char* text : texts) width = std::max(width, dc.GetTextExtent(wxString::FromUTF8(text)).x);
    return width + textRoom;
}
}  // namespace

StatusReadouts::StatusReadouts(wxFrame& frame_) : frame(frame_), paused(false) {}

// No wxSTB_SHOW_TIPS: the tooltips are the fields' own, set here.
void StatusReadouts::build() {
    wxStatusBar* status = frame.CreateStatusBar(
        fieldCount, wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE, 0, "status_line");
    wxClientDC dc(status);
    dc.SetFont(status->GetFont());
    const int widths[fieldCount] = {
        widest(dc, {longestStep}), -1,
        widest(dc, {longestReadouts[0], longestReadouts[1], longestReadouts[2]})};
    status->SetStatusWidths(fieldCount, widths);
    status->Bind(wxEVT_MOTION, &StatusReadouts::onMotion, this);
}

wxStatusBar* StatusReadouts::bar() const { return frame.GetStatusBar(); }

void StatusReadouts::showOutcome(const wxString& text, const wxString& detail) {
    wxString shown = text;
    fitInOutcomeField(shown);
    outcomeTip = detail.empty() ? text : detail;
    frame.SetStatusText(shown, outcomeField);
}

void StatusReadouts::fitInOutcomeField(wxString& text) const {
    wxRect field;
    if (!bar()->GetFieldRect(outcomeField, field)) return;
    wxClientDC dc(bar());
    dc.SetFont(bar()->GetFont());
    const int room = std::max(field.width - textRoom, 1);
    if (dc.GetTextExtent(text).x > room) text = wxControl::Ellipsize(text, dc, wxELLIPSIZE_MIDDLE, room);
}

wxString StatusReadouts::tip(int field) const { return field == outcomeField ? outcomeTip : wxString(); }

void StatusReadouts::onMotion(wxMouseEvent& event) {
    event.Skip();
    wxRect field;
    const bool overOutcome = bar()->GetFieldRect(outcomeField, field) && field.Contains(event.GetPosition());
    const wxString text = overOutcome ? outcomeTip : wxString();
    if (text == bar()->GetToolTipText()) return;
    if (text.empty()) {
        bar()->UnsetToolTip();
    } else {
        bar()->SetToolTip(text);
    }
}

void StatusReadouts::showTime(std::uint32_t step, double stepLength) {
    timeText = wxString::FromUTF8(SpeedReadout::time(step, stepLength));
    showReadout();
}

void StatusReadouts::showPaused(bool paused_) {
    paused = paused_;
    showReadout();
}

void StatusReadouts::restart(std::uint32_t steps) {
    clock.Start(0);
    readout.restart(steps, 0);
    speedText.clear();
    showReadout();
}

void StatusReadouts::measure(std::uint32_t steps, double stepLength) {
    speedText = wxString::FromUTF8(readout.update(steps, stepLength, clock.Time()));
    showReadout();
}

// Paused, how fast it runs says nothing: the word takes its place.
void StatusReadouts::showReadout() {
    wxString text;
    if (paused) {
        text = wxString(pausedText) + separator + timeText;
    } else {
        text = timeText;
        if (!speedText.empty()) text += separator + speedText;
    }
    if (text != bar()->GetStatusText(readoutField)) frame.SetStatusText(text, readoutField);
}

}  // namespace orbilon
