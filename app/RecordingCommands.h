#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

class wxWindow;

namespace orbilon {

class RunRecording;
class SceneSource;
class SimulationThread;
class StatusReadouts;

// "Record…" and "Stop recording": every step of the world from the one shown
// into PATH.partial, renamed to PATH when stopped, with the file and the
// steps in the status bar meanwhile, and any failure there.
class RecordingCommands {
public:
    RecordingCommands(wxWindow& parent, SimulationThread& thread, StatusReadouts& status);
    // Stops a recording still running; the thread must have stopped.
    ~RecordingCommands();

    // What records the world; null: nothing can be recorded.
    void setSource(SceneSource* source) { sceneSource = source; }
    bool offered() const { return sceneSource != nullptr; }
    bool recording() const { return running != nullptr; }

    // False, with the reason in the status bar, when it cannot be written
    // or a recording runs already.
    bool start(const wxString& path);
    // False when the recording failed (the reason in the status bar) or
    // none was running.
    bool stop();
    // Asks for the file name first; a failure is also shown in a message box.
    void startAs();
    // The file and the steps so far; a recording that failed is stopped.
    // On the GUI thread, once per frame.
    void show();

private:
    wxWindow& parent;
    SimulationThread& thread;
    StatusReadouts& status;
    SceneSource* sceneSource;
    std::unique_ptr<RunRecording> running;
    std::uint64_t shownSteps;
};

}  // namespace orbilon
