#pragma once

#include <cstddef>

class wxFrame;
class wxKeyEvent;
class wxMenu;

namespace orbilon {

class Lesion;
class KeysDialog;
class SimulationThread;
class StatusReadouts;

// The menus, the tool bar and the keys, and what the speed, display, pause
// and help commands do to the simulation thread.
class CommandMenus {
public:
    CommandMenus(wxFrame& frame, SimulationThread& thread, StatusReadouts& status);

    // Puts the tool bar and the menu bar on the frame.
    void build();
    void offerReset(bool offered);
    void offerOpening(bool scenes, bool controllers);
    // Record… while not recording, Stop recording while recording.
    void offerRecording(bool offered, bool recording);
    // Enables Display > Lesion for a controller with `neurons` neurons,
    // showing `lesion`.
    void offerLesions(std::size_t neurons, const Lesion& lesion);
    void showLesion(const Lesion& lesion);

    // Speed commands 101 to 108; other ids do nothing.
    void chooseSpeed(int id);
    // Display commands 109 to 111; other ids do nothing.
    void chooseFrameRate(int id);
    void togglePause();
    // Step by step, as if chosen; nothing when paused already.
    void pause();
    void stepWhilePaused();
    // Space and Right arrow without modifiers; false for any other key.
    bool handleKey(const wxKeyEvent& event);
    void showKeys();
    void showAbout();
    // Step by step, from the menu or Space.
    bool paused();

private:
    void buildToolBar();
    // Speed commands 102 to 108.
    void runAtSpeed(int id);

    wxFrame& frame;
    SimulationThread& thread;
    StatusReadouts& status;
    // The speed Space resumes, and the one "Step by step" interrupted.
    int chosenSpeed;
    KeysDialog* keysDialog;
    // Owned by the menu bar.
    wxMenu* lesionMenu;
};

}  // namespace orbilon
