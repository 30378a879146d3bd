#pragma once

#include <memory>
#include <string>

#include <orbilon/app/OrbilonLesions.h>
#include <orbilon/app/OrbilonSceneView.h>
#include <orbilon/app/SceneFactory.h>
#include <orbilon/app/SceneSource.h>

namespace orbilon {

class CommandLine;
class World;

// The choices of a run in the window and the views that follow its world:
// what the program builds, what the senses panel shows and what the Lesion
// menu reaches.
class SceneSession : public SceneSource {
public:
    explicit SceneSession(const CommandLine& commandLine);

    // A fresh world of the scene, which the view and the lesions follow from
    // now on; the caller keeps it while they do. Callers hold the simulation
    // lock once the window runs.
    std::unique_ptr<World> makeWorld();

    void openScene(const std::string& path) override;
    void openController(const std::string& path) override;
    std::unique_ptr<RunRecording> record(const std::string& path) override;

    const SceneFactory& factory() const { return scenes; }
    OrbilonSceneView& view() { return sceneView; }
    OrbilonLesions& lesions() { return lesionTarget; }

private:
    SceneFactory scenes;
    OrbilonSceneView sceneView;
    OrbilonLesions lesionTarget;
    // The world built last; the caller keeps it.
    World* current = nullptr;
};

}  // namespace orbilon
