#pragma once

#include <orbilon/app/OrbilonLesions.h>
#include <orbilon/app/OrbilonSceneView.h>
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
    // Makes the world, and points the view and the lesions at it.
    void makeWorld();

    SceneFactory scene;
    OrbilonSceneView sceneView;
    OrbilonLesions lesions;
};

}  // namespace orbilon
