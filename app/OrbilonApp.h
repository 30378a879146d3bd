#pragma once

#include <memory>

#include <orbilon/app/SimulatorApp.h>

namespace orbilon {

class CommandLine;
class Replay;
class SceneSession;

// The program: runs an Orbilon scene in the main window, or shows a
// recorded run.
class OrbilonApp : public SimulatorApp {
public:
    // Takes over the command line's replay, if it has one.
    explicit OrbilonApp(CommandLine& commandLine);
    ~OrbilonApp() override;

    bool OnInit() override;

private:
    // Makes the world, which the view and the lesions follow.
    void makeWorld();

    // Null for a replay; then the world is the replay.
    std::unique_ptr<SceneSession> session;
    Replay* replay;
};

}  // namespace orbilon
