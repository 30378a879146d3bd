/*
 * Starts, follows and ends one recording at a time. start() takes it from the scene source and
 * hooks it to the simulation thread's afterStep, show() reports the step count and ends a
 * recording that failed, and stop() unhooks it and reports the outcome. The simulation lock covers
 * changes to the hook and the reads of a running recording's progress, since the thread's steps go
 * through both.
 */
#include <orbilon/app/RecordingCommands.h>

#include <utility>

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <orbilon/app/RunRecording.h>
#include <orbilon/app/SceneSource.h>
#include <orbilon/app/SimulationThread.h>
#include <orbilon/app/StatusReadouts.h>
#include <orbilon/recording/RecordingError.h>

namespace orbilon {

namespace {
const char* const defaultName = "run.h5";
const char* const extension = "h5";

wxString nameOf(const std::string& path) { return wxFileName(wxString::FromUTF8(path)).GetFullName(); }

wxString stepsText(std::uint64_t steps) {
    return wxString::Format("%llu steps", static_cast<unsigned long long>(steps));
}
}  // namespace

RecordingCommands::RecordingCommands(wxWindow& parent_, SimulationThread& thread_, StatusReadouts& status_)
    : parent(parent_), thread(thread_), status(status_), sceneSource(nullptr), shownSteps(0) {}

RecordingCommands::~RecordingCommands() {
    if (!running) return;
    // An exception leaving a destructor would end the program, so a failure is dropped here.
    try {
        running->stop();
    } catch (const RecordingError&) {
        // Left as PATH.partial, which holds what reached the disc.
    }
}

bool RecordingCommands::start(const wxString& path) {
    if (sceneSource == nullptr || recording()) return false;
    try {
        SimulationLockGuard lock(thread.simulationLock);
        running = sceneSource->record(path.utf8_string());
        // The hook holds a plain pointer and does not keep the recording alive; stop() therefore
        // clears the hook before it gives up the recording.
        RunRecording* taking = running.get();
        thread.afterStep = [taking] { taking->stepped(); };
    } catch (const RecordingError& e) {
        status.showOutcome("Not recording: " + wxString::FromUTF8(e.what()));
        return false;
    }
    shownSteps = 0;
    show();
    return true;
}

bool RecordingCommands::stop() {
    std::unique_ptr<RunRecording> stopping;
    {
        SimulationLockGuard lock(thread.simulationLock);
        thread.afterStep = nullptr;
        // Once moved out and unhooked, the recording gets no more steps, so it can be finished
        // below without holding the lock.
        stopping = std::move(running);
    }
    if (!stopping) return false;
    try {
        stopping->stop();
    } catch (const RecordingError& e) {
        status.showOutcome("Recording failed: " + wxString::FromUTF8(e.what()));
        return false;
    }
    const wxString steps = stepsText(stopping->steps());
    status.showOutcome("Recorded " + steps + " to " + nameOf(stopping->path()),
                       "Recorded " + steps + " to " + wxString::FromUTF8(stopping->path()));
    return true;
}

void RecordingCommands::startAs() {
    wxFileDialog dialog(&parent, "Record", "", defaultName, "HDF5 recordings (*.h5)|*.h5|All files|*",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    wxFileName name(dialog.GetPath());
    if (!name.HasExt()) name.SetExt(extension);
    if (!start(name.GetFullPath())) {
        wxMessageBox(status.tip(StatusReadouts::outcomeField), "Orbilon", wxOK | wxICON_ERROR, &parent);
    }
}

void RecordingCommands::show() {
    if (!running) return;
    std::uint64_t steps;
    bool failed;
    {
        SimulationLockGuard lock(thread.simulationLock);
        steps = running->steps();
        failed = !running->problem().empty();
    }
    // Handled after the block above has released the lock, because stop() takes it itself. stop()
    // also puts its own outcome in the status bar, hence the return.
    if (failed) {
        stop();
        return;
    }
    // While the simulation is paused the count stands still and the status bar is left alone.
    if (steps == shownSteps) return;
    shownSteps = steps;
    const wxString count = ": " + stepsText(steps);
    status.showOutcome("Recording " + nameOf(running->path()) + count,
                       "Recording " + wxString::FromUTF8(running->path()) + count);
}

}  // namespace orbilon
