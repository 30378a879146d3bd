#pragma once

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

namespace orbilon {

// How long a condition may take on a loaded machine before a test gives up.
constexpr long guiPatience = 10000;

// Pumps the toolkit's events until the condition holds or the time is up.
template <typename Condition>
bool pumpUntil(Condition condition, long milliseconds = guiPatience) {
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > milliseconds) return false;
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    return true;
}

}  // namespace orbilon
