#include "app/OrbilonApp.h"

#include <wx/intl.h>

#include "app/ZelkanMainFrame.h"
#include "scenario/OrbilonWorld.h"

namespace {
constexpr int pictureWidth = 600;
constexpr int pictureHeight = 400;
constexpr int pixelsPerUnit = 100;
}  // namespace

OrbilonApp::OrbilonApp() { world = new OrbilonWorld(); }

// The frame and its thread are gone by now; the world outlives them.
OrbilonApp::~OrbilonApp() { delete world; }

bool OrbilonApp::OnInit() {
    ZelkanMainFrame* frame =
        new ZelkanMainFrame(wxGetTranslation("Orbilon"), world, pictureWidth, pictureHeight, pixelsPerUnit);
    frame->Show(true);
    SetTopWindow(frame);
    frame->startSimulation();
    return true;
}
