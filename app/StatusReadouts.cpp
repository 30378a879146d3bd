#include <orbilon/app/StatusReadouts.h>

#include <wx/frame.h>
#include <wx/statusbr.h>

namespace orbilon {

namespace {
constexpr int fieldCount = 3;
// The step counter and the speed readout have room for their largest
// values; the outcome of a capture or an export gets the rest.
const int fieldWidths[fieldCount] = {110, -1, 250};
}  // namespace

StatusReadouts::StatusReadouts(wxFrame& frame_) : frame(frame_) {}

void StatusReadouts::build() {
    frame.CreateStatusBar(fieldCount, wxSTB_DEFAULT_STYLE, 0, "status_line");
    bar()->SetStatusWidths(fieldCount, fieldWidths);
}

wxStatusBar* StatusReadouts::bar() const { return frame.GetStatusBar(); }

void StatusReadouts::showOutcome(const wxString& text) { frame.SetStatusText(text, outcomeField); }

void StatusReadouts::restart(std::uint32_t steps) {
    clock.Start(0);
    readout.restart(steps, 0);
}

void StatusReadouts::measure(std::uint32_t steps, double stepLength) {
    frame.SetStatusText(wxString::FromUTF8(readout.update(steps, stepLength, clock.Time())), speedField);
}

}  // namespace orbilon
