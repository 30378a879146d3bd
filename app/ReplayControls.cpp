/*
 * Ties a slider, a label and the Left and Right keys to one replay. The slider and the keys both
 * go through seek(), which moves the replay under the simulation lock, then updates the widgets
 * and calls the callback with the lock released. While the replay plays, follow() copies its row
 * to the widgets and skips them when the row is the one already shown. build() has to run first,
 * since it creates those widgets.
 */
#include <orbilon/app/ReplayControls.h>

#include <algorithm>
#include <limits>
#include <utility>

#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include <orbilon/app/Replay.h>
#include <orbilon/app/SimulationLock.h>

namespace orbilon {

namespace {
constexpr int sliderWidth = 220;
constexpr int labelRoom = 8;
// Slider positions are int while rows have 64 bits, so positions stop at the largest int.
constexpr std::uint64_t mostRows = static_cast<std::uint64_t>(std::numeric_limits<int>::max());

wxString rowText(std::uint64_t row, std::uint64_t rows, std::uint64_t step) {
    // Rows are counted from 1 for the reader: row 0 of 50 at step 0 reads "1 / 50 (step 0)".
    return wxString::Format("%llu / %llu (step %llu)", static_cast<unsigned long long>(row + 1),
                            static_cast<unsigned long long>(rows), static_cast<unsigned long long>(step));
}
}  // namespace

ReplayControls::ReplayControls(wxFrame& frame_, Replay& replay_, SimulationLock& lock_, std::function<void()> moved_)
    : frame(frame_),
      replay(replay_),
      lock(lock_),
      moved(std::move(moved_)),
      timeline(nullptr),
      label(nullptr),
      followed(0) {}

void ReplayControls::build() {
    wxToolBar* bar = frame.GetToolBar();
    std::uint64_t rows;
    std::uint64_t lastStep;
    {
        SimulationLockGuard guard(lock);
        rows = replay.rowCount();
        lastStep = replay.stepOfRow(rows - 1);
    }
    // A single row gives last = 0; the slider then gets the range 0 to 1, so that it is not empty,
    // and is disabled below.
    const int last = static_cast<int>(std::min(rows, mostRows) - 1);
    timeline = new wxSlider(bar, wxID_ANY, 0, 0, std::max(last, 1), wxDefaultPosition, wxSize(sliderWidth, -1),
                            wxSL_HORIZONTAL, wxDefaultValidator, "timeline");
    timeline->SetToolTip("Scrub through the recorded steps (Left and Right: one step)");
    timeline->Enable(rows > 1);
    bar->AddSeparator();
    bar->AddControl(timeline);
    // As wide as its longest text, so that the tool bar never changes.
    label = new wxStaticText(bar, wxID_ANY, rowText(rows - 1, rows, lastStep), wxDefaultPosition, wxDefaultSize,
                             wxST_NO_AUTORESIZE);
    label->SetMinSize(label->GetBestSize() + wxSize(labelRoom, 0));
    bar->AddControl(label);
    bar->Realize();
    timeline->Bind(wxEVT_SLIDER, &ReplayControls::onSlider, this);
    // No row has this number, so the call to follow() does not return early and fills in the
    // slider and label.
    followed = std::numeric_limits<std::uint64_t>::max();
    follow();
}

std::uint64_t ReplayControls::shownRow() {
    SimulationLockGuard guard(lock);
    return replay.shownRow();
}

void ReplayControls::follow() {
    std::uint64_t row;
    std::uint64_t rows;
    std::uint64_t step;
    {
        SimulationLockGuard guard(lock);
        row = replay.shownRow();
        rows = replay.rowCount();
        step = replay.stepOfRow(row);
    }
    if (row == followed) return;
    followed = row;
    // SetValue() sends no slider event, so following the replay does not come back through
    // onSlider() as a seek.
    timeline->SetValue(static_cast<int>(std::min(row, mostRows)));
    label->SetLabel(rowText(row, rows, step));
}

void ReplayControls::seek(std::uint64_t row) {
    {
        SimulationLockGuard guard(lock);
        // Stepping on from the last row asks for one beyond it and stays there.
        replay.seekRow(std::min(row, replay.rowCount() - 1));
    }
    follow();
    if (moved) moved();
}

void ReplayControls::stepOn() { seek(shownRow() + 1); }

void ReplayControls::stepBack() {
    // The row is unsigned: without the test, going back from row 0 would wrap to a huge number and
    // seek() would jump to the end.
    const std::uint64_t row = shownRow();
    if (row > 0) seek(row - 1);
}

bool ReplayControls::handleKey(const wxKeyEvent& event) {
    if (event.GetModifiers() != wxMOD_NONE) return false;
    switch (event.GetKeyCode()) {
    case WXK_RIGHT:
        stepOn();
        return true;
    case WXK_LEFT:
        stepBack();
        return true;
    default:
        return false;
    }
}

void ReplayControls::onSlider(wxCommandEvent& event) { seek(static_cast<std::uint64_t>(event.GetInt())); }

}  // namespace orbilon
