#include <orbilon/app/SceneSession.h>

#include <orbilon/model/World.h>

namespace orbilon {

SceneSession::SceneSession(const CommandLine& commandLine) : scenes(commandLine), lesionTarget(scenes) {}

std::unique_ptr<World> SceneSession::makeWorld() {
    std::unique_ptr<World> world = scenes.makeWorld();
    sceneView.show(world.get());
    lesionTarget.follow(world.get());
    return world;
}

void SceneSession::openScene(const std::string& path) { scenes.openScene(path); }

void SceneSession::openController(const std::string& path) { scenes.openController(path); }

}  // namespace orbilon
