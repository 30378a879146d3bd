#include <orbilon/app/OrbilonApp.h>

#include <memory>
#include <utility>

#include <wx/intl.h>

#include <orbilon/app/ZelkanMainFrame.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

namespace {
constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;
constexpr int pixelsPerUnit = 100;
}  // namespace

OrbilonApp::OrbilonApp(const CommandLine& commandLine) : scene(commandLine), lesions(scene) { makeWorld(); }

void OrbilonApp::makeWorld() {
    std::unique_ptr<OrbilonWorld> made = scene.makeWorld();
    sceneView.show(made.get());
    lesions.follow(made.get());
    world = std::move(made);
}

// The frame and its thread are gone by now; the world outlives them.
OrbilonApp::~OrbilonApp() = default;

bool OrbilonApp::OnInit() {
    ZelkanMainFrame* frame = new ZelkanMainFrame(wxGetTranslation("Orbilon"), world.get(), pictureWidth,
                                                 pictureHeight, pixelsPerUnit);
    frame->setSceneView(&sceneView);
    frame->setLesionTarget(&lesions);
    // A reset replaces the world under the simulation lock; the old one goes
    // as soon as nothing refers to it.
    frame->setWorldFactory([this] {
        makeWorld();
        return world.get();
    });
    frame->Show(true);
    SetTopWindow(frame);
    frame->startSimulation();
    return true;
}

}  // namespace orbilon
