#include <orbilon/app/OrbilonApp.h>

#include <memory>
#include <utility>

#include <wx/intl.h>

#include <orbilon/app/CommandLine.h>
#include <orbilon/app/Replay.h>
#include <orbilon/app/SceneSession.h>
#include <orbilon/app/ZelkanMainFrame.h>
#include <orbilon/model/World.h>

namespace orbilon {

namespace {
constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;
constexpr int pixelsPerUnit = 100;
}  // namespace

OrbilonApp::OrbilonApp(CommandLine& commandLine) : replay(nullptr) {
    std::unique_ptr<Replay> recorded = commandLine.takeReplay();
    if (recorded) {
        replay = recorded.get();
        world = std::move(recorded);
        return;
    }
    session = std::make_unique<SceneSession>(commandLine);
    makeWorld();
}

void OrbilonApp::makeWorld() { world = session->makeWorld(); }

// The frame and its thread are gone by now; the world outlives them.
OrbilonApp::~OrbilonApp() = default;

bool OrbilonApp::OnInit() {
    ZelkanMainFrame* frame = new ZelkanMainFrame(wxGetTranslation("Orbilon"), world.get(), pictureWidth,
                                                 pictureHeight, pixelsPerUnit);
    if (replay != nullptr) {
        frame->setSceneView(replay);
        frame->setReplay(replay);
        // From the first recorded step, until Space plays it.
        frame->pause();
    } else {
        frame->setSceneView(&session->view());
        frame->setLesionTarget(&session->lesions());
        frame->setSceneSource(session.get());
        // A reset replaces the world under the simulation lock; the old one
        // goes as soon as nothing refers to it.
        frame->setWorldFactory([this] {
            makeWorld();
            return world.get();
        });
    }
    frame->Show(true);
    SetTopWindow(frame);
    frame->startSimulation();
    return true;
}

}  // namespace orbilon
