#pragma once

#include <cstdint>

#include <wx/stopwatch.h>
#include <wx/string.h>

#include <orbilon/app/SpeedReadout.h>

class wxFrame;
class wxMouseEvent;
class wxStatusBar;

namespace orbilon {

// The status bar: the step counter the world writes (field 0), the outcome
// of a capture or an export (field 1) and the readout of time and speed,
// or "Paused" (field 2). Fields 0 and 2 are as wide as their longest texts
// in the bar's own font; field 1 gets the rest, and what does not fit there
// is in the field's tooltip.
class StatusReadouts {
public:
    static constexpr int stepField = 0;
    static constexpr int outcomeField = 1;
    static constexpr int readoutField = 2;

    explicit StatusReadouts(wxFrame& frame);

    // Creates the frame's status bar.
    void build();
    wxStatusBar* bar() const;

    // `text` in the field, shortened in the middle if it must be;
    // `detail` (or `text`) in its tooltip.
    void showOutcome(const wxString& text, const wxString& detail = wxString());
    // The simulated time of the step the picture shows.
    void showTime(std::uint32_t step, double stepLength);
    void showPaused(bool paused);
    // Measures the speed from `steps` now on.
    void restart(std::uint32_t steps);
    // The speed over the time since the last measure, for `steps` taken now.
    void measure(std::uint32_t steps, double stepLength);

    // What the tooltip of `field` says; empty: none.
    wxString tip(int field) const;

private:
    void showReadout();
    // Names of any length: the start and the extension stay readable.
    void fitInOutcomeField(wxString& text) const;
    void onMotion(wxMouseEvent& event);

    wxFrame& frame;
    wxStopWatch clock;
    SpeedReadout readout;
    wxString timeText;
    wxString speedText;
    bool paused;
    wxString outcomeTip;
};

}  // namespace orbilon
