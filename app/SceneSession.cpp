/*
 * Builds worlds through the factory and points the view and the lesions at each new one, keeping a
 * bare pointer to it. A recording takes the scene and bodies from that world, but controller,
 * lesion and seeds from the factory as they stand at the call. So makeWorld must come before
 * record.
 */
#include <orbilon/app/SceneSession.h>

#include <sstream>

#include <orbilon/app/EpisodeWorld.h>
#include <orbilon/app/RunRecording.h>
#include <orbilon/model/World.h>
#include <orbilon/recording/RunInfo.h>
#include <orbilon/recording/WorldFrames.h>
#include <orbilon/scenario/Agent.h>

namespace orbilon {

// The member scenes is declared before lesionTarget, so it is already built here.
SceneSession::SceneSession(const CommandLine& commandLine) : scenes(commandLine), lesionTarget(scenes) {}

std::unique_ptr<World> SceneSession::makeWorld() {
    std::unique_ptr<World> world = scenes.makeWorld();
    sceneView.show(world.get());
    lesionTarget.follow(world.get());
    current = world.get();
    return world;
}

void SceneSession::openScene(const std::string& path) { scenes.openScene(path); }

void SceneSession::openController(const std::string& path) { scenes.openController(path); }

#ifndef ORBILON_VERSION
#define ORBILON_VERSION "unknown"
#endif

std::unique_ptr<RunRecording> SceneSession::record(const std::string& path) {
    RunInfo info;
    std::ostringstream scene;
    WorldFrames::sceneOf(*current).write(scene);
    info.scene = scene.str();
    // Counts agents only, so with bodies disc, agent, agent the seeds use 0 and 1.
    std::size_t agent = 0;
    for (const auto& body : current->bodies()) {
        if (dynamic_cast<const Agent*>(body.get()) == nullptr) continue;
        if (scenes.controller() != nullptr) {
            std::ostringstream text;
            scenes.controller()->write(text);
            info.controllers.push_back(text.str());
        } else {
            info.controllers.push_back(RunInfo::randomWalk(SceneFile::agentSeed(scenes.seed(), agent)));
        }
        info.lesions.push_back(scenes.lesion().describe());
        ++agent;
    }
    info.seed = scenes.task() != nullptr ? scenes.episodeSeed() : scenes.seed();
    info.task = scenes.task() != nullptr ? scenes.task()->name() : std::string();
    info.orbilonVersion = ORBILON_VERSION;
    // The cast gives null when the world is not an EpisodeWorld.
    return std::make_unique<RunRecording>(path, *current, info, dynamic_cast<const EpisodeWorld*>(current));
}

}  // namespace orbilon
