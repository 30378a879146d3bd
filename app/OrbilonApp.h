#pragma once

#include "app/SimulatorApp.h"

// The program: runs the Orbilon scene in the main window.
class OrbilonApp : public SimulatorApp {
public:
    OrbilonApp();
    ~OrbilonApp() override;

    bool OnInit() override;
};
