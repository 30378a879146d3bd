#pragma once

#include <memory>

#include <wx/app.h>

#include <orbilon/model/SimulationWorld.h>

namespace orbilon {

// The application base: holds the world a derived application creates. The
// world outlives the main frame and its thread. OrbilonApp is its only
// derived class; the base stays so that the shell knows a world only as a
// SimulationWorld, whichever world an application makes.
class SimulatorApp : public wxApp {
public:
    SimulatorApp();
    ~SimulatorApp() override;

    std::unique_ptr<SimulationWorld> world;
};

}  // namespace orbilon
