#pragma once

#include <orbilon/app/SceneSession.h>
#include <orbilon/app/SimulatorApp.h>

namespace orbilon {

class CommandLine;

// The program: runs an Orbilon scene in the main window.
class OrbilonApp : public SimulatorApp {
public:
    explicit OrbilonApp(const CommandLine& commandLine);
    ~OrbilonApp() override;

    bool OnInit() override;

private:
    // Makes the world, which the view and the lesions follow.
    void makeWorld();

    SceneSession session;
};

}  // namespace orbilon
