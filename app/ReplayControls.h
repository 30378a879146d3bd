#pragma once

#include <cstdint>
#include <functional>

class wxFrame;
class wxKeyEvent;
class wxCommandEvent;
class wxSlider;
class wxStaticText;

namespace orbilon {

class Replay;
class SimulationLock;

// The timeline of a replay, in the tool bar: a slider over the recorded
// steps and the one shown, and the keys Left and Right for a recorded step
// back and on. The slider follows the picture as the replay plays.
class ReplayControls {
public:
    // `moved` is called after every seek, on the GUI thread.
    ReplayControls(wxFrame& frame, Replay& replay, SimulationLock& lock, std::function<void()> moved);

    // Puts the slider and its label in the frame's tool bar.
    void build();
    // Shows the recorded step the replay is at; on the GUI thread.
    void follow();
    // Shows recorded step `row` from now on.
    void seek(std::uint64_t row);
    void stepOn();
    void stepBack();
    // Left and Right without modifiers; false for any other key.
    bool handleKey(const wxKeyEvent& event);

    wxSlider* slider() const { return timeline; }
    // The recorded step shown, read under the lock.
    std::uint64_t shownRow();

private:
    void onSlider(wxCommandEvent& event);

    wxFrame& frame;
    Replay& replay;
    SimulationLock& lock;
    std::function<void()> moved;
    wxSlider* timeline;
    wxStaticText* label;
    std::uint64_t followed;
};

}  // namespace orbilon
