#pragma once

#include "app/SceneFactory.h"
#include "app/SimulatorApp.h"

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
