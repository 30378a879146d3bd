#pragma once

#include <wx/app.h>

class SimulationWorld;

// The application base: holds the world a derived application creates.
class SimulatorApp : public wxApp {
public:
    SimulatorApp();
    ~SimulatorApp() override;

    SimulationWorld* world;
};
