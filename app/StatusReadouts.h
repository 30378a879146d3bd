#pragma once

#include <cstdint>

#include <wx/stopwatch.h>
#include <wx/string.h>

#include <orbilon/app/SpeedReadout.h>

class wxFrame;
class wxStatusBar;

namespace orbilon {

// The status bar: the step counter the world writes (field 0), the outcome
// of a capture or an export (field 1) and the speed readout (field 2).
class StatusReadouts {
public:
    static constexpr int stepField = 0;
    static constexpr int outcomeField = 1;
    static constexpr int speedField = 2;

    explicit StatusReadouts(wxFrame& frame);

    // Creates the frame's status bar.
    void build();
    wxStatusBar* bar() const;

    void showOutcome(const wxString& text);
    // Measures from `steps` now on.
    void restart(std::uint32_t steps);
    // The readout for `steps` taken by now, each `stepLength` seconds long.
    void measure(std::uint32_t steps, double stepLength);

private:
    wxFrame& frame;
    wxStopWatch clock;
    SpeedReadout readout;
};

}  // namespace orbilon
