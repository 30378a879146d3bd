#include <orbilon/app/OrbilonApp.h>

#include <wx/intl.h>

#include <orbilon/app/ZelkanMainFrame.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

namespace {
constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;
constexpr int pixelsPerUnit = 100;
}  // namespace

OrbilonApp::OrbilonApp(const CommandLine& commandLine) : scene(commandLine) {
    world = scene.makeWorld();
}

// The frame and its thread are gone by now; the world outlives them.
OrbilonApp::~OrbilonApp() = default;

bool OrbilonApp::OnInit() {
    ZelkanMainFrame* frame = new ZelkanMainFrame(wxGetTranslation("Orbilon"), world.get(), pictureWidth,
                                                 pictureHeight, pixelsPerUnit);
    // A reset replaces the world under the simulation lock; the old one goes
    // as soon as nothing refers to it.
    frame->setWorldFactory([this] {
        world = scene.makeWorld();
        return world.get();
    });
    frame->Show(true);
    SetTopWindow(frame);
    frame->startSimulation();
    return true;
}

}  // namespace orbilon
