#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/string.h>

#include <orbilon/app/CommandLine.h>
#include <orbilon/app/SceneSession.h>
#include <orbilon/app/ZelkanMainFrame.h>
#include <orbilon/model/World.h>

namespace orbilon {

class Agent;

// The window as the program wires it for a command line, driven through
// its commands: the session's world, view, lesions and scene source.
class SessionFrame {
public:
    // The words after the program's name; they must parse.
    explicit SessionFrame(const std::vector<std::string>& words);
    ~SessionFrame();

    // Shows the window paused, and waits for its first picture.
    void start();
    void command(int id, bool checked = false);
    // Presses Step `count` times.
    void step(int count);
    // Waits until the status bar shows the world's step.
    bool waitForStepShown();
    wxString statusText(int field) const;

    template <typename Read>
    auto locked(Read read) {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return read();
    }
    // The world's agents, in the order of its bodies; under the lock.
    std::vector<Agent*> agents();
    // Everything that decides the following steps; under the lock.
    std::vector<double> state();
    // What the window shows below the tool bar.
    wxImage shownPicture();

    std::unique_ptr<CommandLine> line;
    SceneSession session;
    std::unique_ptr<World> world;
    ZelkanMainFrame* frame;
};

// A file with the given text, removed when done.
class TextFile {
public:
    explicit TextFile(const std::string& text, const std::string& suffix = ".txt");
    ~TextFile();
    std::string path;
};

}  // namespace orbilon
