#include "app/ZelkanMainFrame.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "app/DcPainter.h"
#include "app/EmfDC.h"
#include "app/EmfMetafile.h"
#include "model/SimulationWorld.h"

#include "app/Zelkan.xpm"

namespace {

enum CommandId {
    idStepByStep = 101,
    idSlowTime = 102,
    idRealTime = 103,
    idTimeFactor3 = 104,
    idTimeFactor10 = 105,
    idTimeFactor30 = 106,
    idTimeFactor100 = 107,
    idMaximumSpeed = 108,
    idFps30 = 109,
    idFps60 = 110,
    idFps90 = 111,
    idStep = 112,
    idCapture = 113,
};

struct MenuCommand {
    int id;
    const char* label;
};

const MenuCommand speedCommands[] = {
    {idStepByStep, "Step by step"},       {idSlowTime, "/10 \tslow time"},
    {idRealTime, "x1 \treal time"},       {idTimeFactor3, "x3 \ttime factor"},
    {idTimeFactor10, "x10 \ttime factor"}, {idTimeFactor30, "x30 \ttime factor"},
    {idTimeFactor100, "x100 \ttime factor"}, {idMaximumSpeed, "Maximum speed"},
};

const MenuCommand displayCommands[] = {
    {idFps30, "30 Frames Per Second"},
    {idFps60, "60 FPS"},
    {idFps90, "90 FPS"},
};

// Time factors of the commands 102 to 108.
const float timeFactors[] = {0.1f, 1.0f, 3.0f, 10.0f, 30.0f, 100.0f, 1000.0f};
// Frame rates of the commands 109 to 111.
const int framesPerSecond[] = {30, 60, 90};

constexpr int statusFields = 3;
constexpr int captureStatusField = 1;
const char* const captureFileName = "capture.wmf";
constexpr int pictureMargin = 5;

// GTK reads the text after a tab as a keyboard accelerator and drops it.
// The second column is a description, not a key: show it as plain text.
wxString readableLabel(const char* label) {
    wxString text = wxString::FromUTF8(label);
    text.Replace("\t", " ");
    return text;
}

// The icon "Zelkan": the 16-colour image on displays that cannot show more.
wxIcon zelkanIcon() {
    if (wxDisplayDepth() <= 4) {
        return wxICON(Zelkan16);
    }
    return wxICON(Zelkan);
}

}  // namespace

wxIMPLEMENT_CLASS(ZelkanMainFrame, wxFrame);

// clang-format off
wxBEGIN_EVENT_TABLE(ZelkanMainFrame, wxFrame)
    EVT_MOTION(ZelkanMainFrame::onMouseMotion)
    EVT_LEFT_DOWN(ZelkanMainFrame::onLeftDown)
    // GTK reports a quick second press as a double-click only.
    EVT_LEFT_DCLICK(ZelkanMainFrame::onLeftDown)
    EVT_LEFT_UP(ZelkanMainFrame::onLeftUp)
    EVT_RIGHT_DOWN(ZelkanMainFrame::onRightDown)
    EVT_RIGHT_UP(ZelkanMainFrame::onRightUp)
    EVT_MENU_RANGE(idStepByStep, idMaximumSpeed, ZelkanMainFrame::onSpeed)
    EVT_MENU_RANGE(idFps30, idFps90, ZelkanMainFrame::onDisplay)
    EVT_MENU(idStep, ZelkanMainFrame::onStep)
    EVT_MENU(idCapture, ZelkanMainFrame::onCapture)
    // Restores the picture after the window was covered, and shows it where
    // drawing through a client context does not (Wayland).
    EVT_PAINT(ZelkanMainFrame::onPaint)
wxEND_EVENT_TABLE()
// clang-format on

ZelkanMainFrame::ZelkanMainFrame(const wxString& title, SimulationWorld* world_,
                                 int pictureWidth_, int pictureHeight_, int pixelsPerUnit_)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      world(world_),
      simulationThread(this),
      pictureWidth(pictureWidth_),
      pictureHeight(pictureHeight_),
      pixelsPerUnit(pixelsPerUnit_),
      simulationStarted(false),
      clientDrawingShows(wxGetDisplayInfo().type == wxDisplayX11) {
    simulationThread.world = world;
    SetIcon(zelkanIcon());
    SetBackgroundColour(*wxWHITE);

    picture.Create(pictureWidth, pictureHeight, wxBITMAP_SCREEN_DEPTH);
    pictureDC.SelectObject(picture);
    pictureDC.SetBackground(*wxWHITE_BRUSH);
    pictureDC.Clear();

    CreateStatusBar(statusFields, wxSTB_DEFAULT_STYLE, 0, "status_line");

    wxToolBar* toolBar = CreateToolBar(wxTB_TEXT | wxTB_NOICONS | wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    toolBar->AddTool(idStep, "Step", wxNullBitmap, wxNullBitmap, wxITEM_NORMAL, "", "");
    toolBar->AddTool(idCapture, "Capture", wxNullBitmap, wxNullBitmap, wxITEM_NORMAL, "", "");
    toolBar->Realize();

    createMenus();
    SetClientSize(pictureWidth, pictureHeight + pictureMargin);

    simulationThread.Create();
}

ZelkanMainFrame::~ZelkanMainFrame() {
    if (!simulationStarted) {
        // A joinable thread that never ran cannot be deleted cleanly: let it
        // run and see the deletion request at once.
        simulationThread.Run();
    }
    simulationThread.Delete();
    painter.reset();
}

void ZelkanMainFrame::createMenus() {
    wxMenu* speedMenu = new wxMenu;
    for (const MenuCommand& command : speedCommands) {
        speedMenu->AppendRadioItem(command.id, readableLabel(command.label), "");
    }
    speedMenu->Check(idRealTime, true);

    wxMenu* displayMenu = new wxMenu;
    for (const MenuCommand& command : displayCommands) {
        displayMenu->AppendRadioItem(command.id, readableLabel(command.label), "");
    }
    displayMenu->Check(idFps30, true);

    wxMenuBar* menuBar = new wxMenuBar;
    menuBar->Append(speedMenu, "Speed");
    menuBar->Append(displayMenu, "Display");
    SetMenuBar(menuBar);
}

void ZelkanMainFrame::startSimulation() {
    painter = std::make_unique<DcPainter>(0, pictureHeight, static_cast<float>(pixelsPerUnit),
                                          GetStatusBar());
    simulationStarted = true;
    simulationThread.Run();
}

void ZelkanMainFrame::renderScene(wxDC& dc) {
    dc.Clear();
    painter->setDC(&dc);
    world->draw(*painter);
}

void ZelkanMainFrame::redraw() {
    {
        wxMutexLocker lock(simulationThread.simulationLock);
        renderScene(pictureDC);
    }
    if (clientDrawingShows) {
        wxClientDC client(this);
        showPicture(client);
    } else {
        Refresh(false, nullptr);
        Update();
    }
}

void ZelkanMainFrame::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    showPicture(dc);
}

// The picture sits at the top of the area below the tool bar, where mouse
// positions are measured from.
void ZelkanMainFrame::showPicture(wxDC& dc) {
    dc.Blit(0, 0, pictureWidth, pictureHeight, &pictureDC, 0, 0, wxCOPY, false);
}

bool ZelkanMainFrame::toWorld(const wxMouseEvent& event, float& x, float& y) const {
    if (!painter) {
        return false;
    }
    x = (static_cast<float>(event.GetX()) - painter->offsetX) / painter->scaleX;
    y = (static_cast<float>(event.GetY()) - painter->offsetY) / painter->scaleY;
    return true;
}

void ZelkanMainFrame::onMouseMotion(wxMouseEvent& event) {
    if (!event.LeftIsDown()) {
        return;
    }
    forwardMouse(event, &SimulationWorld::setMousePosition);
}

void ZelkanMainFrame::onLeftDown(wxMouseEvent& event) {
    forwardMouse(event, &SimulationWorld::leftButtonDown);
}

void ZelkanMainFrame::onLeftUp(wxMouseEvent& event) {
    forwardMouse(event, &SimulationWorld::leftButtonUp);
}

void ZelkanMainFrame::onRightDown(wxMouseEvent& event) {
    forwardMouse(event, &SimulationWorld::rightButtonDown);
}

void ZelkanMainFrame::onRightUp(wxMouseEvent& event) {
    forwardMouse(event, &SimulationWorld::rightButtonUp);
}

void ZelkanMainFrame::forwardMouse(const wxMouseEvent& event,
                                   void (SimulationWorld::*operation)(float, float)) {
    wxMutexLocker lock(simulationThread.simulationLock);
    float x;
    float y;
    if (toWorld(event, x, y)) {
        (world->*operation)(x, y);
    }
}

void ZelkanMainFrame::onSpeed(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == idStepByStep) {
        simulationThread.setStepByStep();
    } else if (id >= idSlowTime && id <= idMaximumSpeed) {
        simulationThread.setTimeFactor(timeFactors[id - idSlowTime]);
    }
}

void ZelkanMainFrame::onDisplay(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id >= idFps30 && id <= idFps90) {
        simulationThread.setFramesPerSecond(framesPerSecond[id - idFps30]);
    }
}

void ZelkanMainFrame::onStep(wxCommandEvent&) { simulationThread.stepOnce(); }

// Writes the picture as an enhanced metafile and puts it, with a bitmap of
// the same picture, on the clipboard. The outcome goes to the status bar: a
// capture that fails must not pass for one that worked.
void ZelkanMainFrame::onCapture(wxCommandEvent&) {
    wxBitmap bitmap(pictureWidth, pictureHeight, 24);
    std::unique_ptr<EmfMetafile> metafile;
    wxString failure;
    {
        EmfDC dc(captureFileName, pictureWidth, pictureHeight);
        wxMemoryDC bitmapDC(bitmap);
        bitmapDC.SetBackground(*wxWHITE_BRUSH);
        {
            wxMutexLocker lock(simulationThread.simulationLock);
            if (!painter) {
                return;
            }
            // Pen and brush carry over between passes, as on the picture.
            for (wxDC* target : {static_cast<wxDC*>(&dc), static_cast<wxDC*>(&bitmapDC)}) {
                target->SetPen(pictureDC.GetPen());
                target->SetBrush(pictureDC.GetBrush());
                renderScene(*target);
            }
            // Both contexts are about to go; leave the painter on the picture.
            painter->setDC(&pictureDC);
        }
        metafile = dc.close();
        failure = dc.errorMessage();
    }
    if (!metafile) {
        SetStatusText(wxString::Format("Could not save %s: %s", captureFileName, failure), captureStatusField);
        return;
    }
    const bool onClipboard = metafile->setClipboard(bitmap);
    SetStatusText(wxString::Format(onClipboard ? "Saved %s" : "Saved %s; the clipboard is unavailable",
                                   captureFileName),
                  captureStatusField);
}
