#pragma once

#include <orbilon/app/SceneFactory.h>
#include <orbilon/app/SimulatorApp.h>

namespace orbilon {

class CommandLine;

// The program: runs the Orbilon scene in the main window.
class OrbilonApp : public SimulatorApp {
public:
    explicit OrbilonApp(const CommandLine& commandLine);
    ~OrbilonApp() override;

    bool OnInit() override;

private:
    SceneFactory scene;
};

}  // namespace orbilon
