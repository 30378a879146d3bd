#include <orbilon/app/ZelkanMainFrame.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <wx/aboutdlg.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <orbilon/app/DcPainter.h>
#include <orbilon/app/EmfDC.h>
#include <orbilon/app/EmfMetafile.h>
#include <orbilon/app/PictureFile.h>
#include <orbilon/app/SensesPanel.h>
#include <orbilon/model/SimulationWorld.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>

#include <orbilon/app/Zelkan.xpm>

namespace orbilon {

#ifndef ORBILON_VERSION
#define ORBILON_VERSION "unknown"
#endif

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
    idReset = 114,
    idSavePicture = 115,
    idShowContacts = 116,
    idShowSenses = 117,
    idKeys = 118,
    idAbout = 119,
    idQuit = 120,
    idPause = 121,
    idStepWhilePaused = 122,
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

// Time factors of the commands 102 to 107; 108 steps unpaced.
const float timeFactors[] = {0.1f, 1.0f, 3.0f, 10.0f, 30.0f, 100.0f};
// Frame rates of the commands 109 to 111.
const int framesPerSecond[] = {30, 60, 90};

constexpr int statusFields = 3;
constexpr int captureStatusField = 1;
constexpr int speedStatusField = 2;
// The step counter and the speed readout have room for their largest
// values; the outcome of a capture or an export gets the rest.
const int statusWidths[statusFields] = {110, -1, 250};
constexpr int readoutPeriod = 1000;

const char* const captureFileName = "capture.wmf";
constexpr int pictureMargin = 5;

const wxColour marginColour(224, 224, 224);
// Drag line and contact views: visible on white, distinct from the bodies.
const wxColour dragColour(30, 100, 220);
const Colour normalPen(40, 110, 230, false);
const Colour forcePen(220, 30, 30, false);
// Contact views in world units: a dot, a normal of fixed length, and a force
// arrow that grows with the force but never beyond `longestForce`.
constexpr float contactDot = 0.02f;
constexpr double normalLength = 0.12;
constexpr double longestForce = 0.5;
constexpr double forceScale = 0.5;  // the force at which the arrow is half its longest

const char* const keysText =
    "Space\tpause, and resume the speed chosen before\n"
    "Right arrow\tone step while paused\n"
    "Ctrl+R\treset the scene\n"
    "Ctrl+Q\tquit\n"
    "F1\tthis list\n"
    "Alt+S, Alt+D, Alt+C, Alt+H\topen the menus\n"
    "Left mouse button\tdrag a body";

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

// Pen and brush carry over from one drawing pass to the next: what the
// views draw must not change how the world's own drawing comes out.
class KeepPenAndBrush {
public:
    explicit KeepPenAndBrush(wxDC& dc_) : dc(dc_), pen(dc_.GetPen()), brush(dc_.GetBrush()) {}
    ~KeepPenAndBrush() {
        dc.SetPen(pen);
        dc.SetBrush(brush);
    }

private:
    wxDC& dc;
    wxPen pen;
    wxBrush brush;
};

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
    EVT_MENU(idReset, ZelkanMainFrame::onReset)
    EVT_MENU(idSavePicture, ZelkanMainFrame::onSavePicture)
    EVT_MENU_RANGE(idShowContacts, idShowSenses, ZelkanMainFrame::onToggleView)
    EVT_MENU(idKeys, ZelkanMainFrame::onKeys)
    EVT_MENU(idAbout, ZelkanMainFrame::onAbout)
    EVT_MENU(idQuit, ZelkanMainFrame::onQuit)
    EVT_MENU(idPause, ZelkanMainFrame::onPause)
    EVT_MENU(idStepWhilePaused, ZelkanMainFrame::onStepWhilePaused)
    EVT_CHAR_HOOK(ZelkanMainFrame::onKey)
    // Restores the picture after the window was covered, and shows it where
    // drawing through a client context does not (Wayland).
    EVT_PAINT(ZelkanMainFrame::onPaint)
    EVT_SIZE(ZelkanMainFrame::onSize)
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
      clientDrawingShows(wxGetDisplayInfo().type == wxDisplayX11),
      contactsShown(false),
      sensesShown(false),
      chosenSpeed(idRealTime),
      readoutTimer(this),
      keysDialog(nullptr),
      onScreen(false) {
    simulationThread.world = world;
    SetIcon(zelkanIcon());
    SetBackgroundColour(*wxWHITE);

    picture.Create(pictureWidth, pictureHeight + pictureMargin, wxBITMAP_SCREEN_DEPTH);
    pictureDC.SelectObject(picture);
    pictureDC.SetBackground(*wxWHITE_BRUSH);
    pictureDC.Clear();

    CreateStatusBar(statusFields, wxSTB_DEFAULT_STYLE, 0, "status_line");
    GetStatusBar()->SetStatusWidths(statusFields, statusWidths);

    wxToolBar* toolBar = CreateToolBar(wxTB_TEXT | wxTB_NOICONS | wxTB_HORIZONTAL, wxID_ANY, "toolbar");
    toolBar->AddTool(idStep, "Step", wxNullBitmap, wxNullBitmap, wxITEM_NORMAL,
                     "One step (Right arrow while paused)", "");
    toolBar->AddTool(idCapture, "Capture", wxNullBitmap, wxNullBitmap, wxITEM_NORMAL,
                     "Save the picture as capture.wmf and copy it to the clipboard", "");
    toolBar->Realize();

    createMenus();
    SetClientSize(pictureWidth, pictureHeight + pictureMargin);
    layOutPicture();
    // Nothing in the window takes the keyboard by itself (the tools do not),
    // and GTK then hands a key to no window at all: the arrows only move the
    // focus and never reach onKey. The client area takes it instead.
    SetCanFocus(true);
    SetFocus();

    Bind(wxEVT_TIMER, &ZelkanMainFrame::onReadoutTimer, this, readoutTimer.GetId());
    simulationThread.Create();
}

ZelkanMainFrame::~ZelkanMainFrame() {
    readoutTimer.Stop();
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
    // After a separator, so that the radio group above stays as it is. As
    // menu keys they work wherever the keyboard is in the window.
    speedMenu->AppendSeparator();
    speedMenu->Append(idPause, "&Pause or resume\tSpace", "Pause, and resume the speed chosen before");
    // GTK takes no arrow key as a menu key: the window catches it where it
    // has the keyboard.
    speedMenu->Append(idStepWhilePaused, "&One step while paused (Right arrow)", "");

    wxMenu* displayMenu = new wxMenu;
    for (const MenuCommand& command : displayCommands) {
        displayMenu->AppendRadioItem(command.id, readableLabel(command.label), "");
    }
    displayMenu->Check(idFps30, true);
    // After a separator, so that the radio group above stays as it is.
    displayMenu->AppendSeparator();
    displayMenu->AppendCheckItem(idShowContacts, "Show &contacts",
                                 "Contact points, their normals and the forces on them");
    displayMenu->AppendCheckItem(idShowSenses, "Show &senses",
                                 "The agent's inputs and outputs beside the picture");

    wxMenu* sceneMenu = new wxMenu;
    sceneMenu->Append(idReset, "&Reset\tCtrl+R", "Rebuild the scene as it was at start");
    sceneMenu->Append(idSavePicture, wxString::FromUTF8("&Save picture as\u2026"),
                      "Write the picture as PNG or SVG");
    sceneMenu->AppendSeparator();
    sceneMenu->Append(idQuit, "&Quit\tCtrl+Q", "Close the window");
    sceneMenu->Enable(idReset, false);

    wxMenu* helpMenu = new wxMenu;
    helpMenu->Append(idKeys, "&Keys\tF1", "The keyboard commands");
    helpMenu->Append(idAbout, "&About Orbilon", "");

    wxMenuBar* menuBar = new wxMenuBar;
    menuBar->Append(speedMenu, "&Speed");
    menuBar->Append(displayMenu, "&Display");
    menuBar->Append(sceneMenu, "S&cene");
    menuBar->Append(helpMenu, "&Help");
    SetMenuBar(menuBar);
}

void ZelkanMainFrame::setWorldFactory(WorldFactory factory) {
    worldFactory = std::move(factory);
    GetMenuBar()->Enable(idReset, static_cast<bool>(worldFactory));
}

void ZelkanMainFrame::startSimulation() {
    {
        SimulationLockGuard lock(simulationThread.simulationLock);
        painter = std::make_unique<DcPainter>(0, pictureHeight, static_cast<float>(pixelsPerUnit),
                                              GetStatusBar());
        layOutPicture();
    }
    simulationStarted = true;
    readoutClock.Start(0);
    readout.restart(0, 0);
    readoutTimer.Start(readoutPeriod);
    simulationThread.Run();
}

void ZelkanMainFrame::renderScene(wxDC& dc) {
    dc.Clear();
    painter->setDC(&dc);
    world->draw(*painter);
}

void ZelkanMainFrame::layOutPicture() {
    onScreen = false;
    const wxSize client = GetClientSize();
    const int panel = sensesShown ? SensesPanel::widthIn(std::max(1, client.x)) : 0;
    const int width = std::max(1, client.x);
    const int height = std::max(1, client.y);
    layout = PictureLayout::fit(std::max(1, width - panel), height, pictureWidth, pictureHeight,
                                pixelsPerUnit, pictureMargin);
    if (painter) {
        painter->setTransform(static_cast<float>(layout.left),
                              static_cast<float>(layout.top + layout.height), layout.pixelsPerUnit);
    }
    if (picture.GetWidth() != width || picture.GetHeight() != height) {
        // The pen and brush of the old context carry over, as between passes.
        const wxPen pen = pictureDC.GetPen();
        const wxBrush brush = pictureDC.GetBrush();
        pictureDC.SelectObject(wxNullBitmap);
        picture.Create(width, height, wxBITMAP_SCREEN_DEPTH);
        pictureDC.SelectObject(picture);
        pictureDC.SetPen(pen);
        pictureDC.SetBrush(brush);
    }
}

void ZelkanMainFrame::recordPicture() {
    fresh.scene.restart();
    world->draw(fresh.scene);
    fresh.contacts.restart();
    if (contactsShown) drawContacts(fresh.contacts);

    const auto* rigid = dynamic_cast<const World*>(world);
    const std::optional<Vector2> held = rigid ? rigid->grabbedPoint() : std::nullopt;
    fresh.dragging = held.has_value();
    fresh.dragFrom = held.value_or(Vector2(0.0, 0.0));
    fresh.dragTo = fresh.dragging ? Vector2(world->mouseX(), world->mouseY()) : Vector2(0.0, 0.0);

    const auto* scene = dynamic_cast<const OrbilonWorld*>(world);
    fresh.sensesKnown = sensesShown && scene != nullptr;
    fresh.inputs.clear();
    fresh.outputs.clear();
    if (fresh.sensesKnown) {
        const Controller& controller = scene->agent().decisionMaker();
        fresh.inputs.assign(controller.inputs.begin(), controller.inputs.end());
        fresh.outputs.assign(controller.outputs.begin(), controller.outputs.end());
    }
}

bool ZelkanMainFrame::PictureRecord::sameAs(const PictureRecord& other) const {
    return scene.sameAs(other.scene) && contacts.sameAs(other.contacts) && dragging == other.dragging &&
           dragFrom == other.dragFrom && dragTo == other.dragTo && sensesKnown == other.sensesKnown &&
           inputs == other.inputs && outputs == other.outputs;
}

void ZelkanMainFrame::paintPicture() {
    // Swapped, not copied: the two records keep their storage.
    std::swap(shown, fresh);
    {
        KeepPenAndBrush keep(pictureDC);
        pictureDC.SetBackground(wxBrush(marginColour));
        pictureDC.Clear();
        pictureDC.SetPen(*wxTRANSPARENT_PEN);
        pictureDC.SetBrush(*wxWHITE_BRUSH);
        pictureDC.DrawRectangle(layout.left, layout.top, layout.width, layout.height);
    }
    painter->setDC(&pictureDC);
    // The eyes' rays reach beyond the walls: the world stays inside its box.
    pictureDC.SetClippingRegion(layout.left, layout.top, layout.width, layout.height);
    shown.scene.replay(*painter);
    if (!shown.contacts.empty()) {
        KeepPenAndBrush keep(pictureDC);
        shown.contacts.replay(*painter);
    }
    pictureDC.DestroyClippingRegion();
    drawDragLine(pictureDC);
    if (sensesShown) drawSenses(pictureDC);
}

void ZelkanMainFrame::drawContacts(Painter& target) {
    const auto* rigid = dynamic_cast<const World*>(world);
    if (rigid == nullptr) return;
    target.setBrushColour(transparentColour);
    for (const World::ContactView& contact : rigid->contactViews()) {
        const float x = static_cast<float>(contact.point.x);
        const float y = static_cast<float>(contact.point.y);
        // The force first, so that the normal shows where the two overlap.
        if (contact.force > 0.0) {
            const double length = longestForce * contact.force / (contact.force + forceScale);
            target.setPenColour(forcePen);
            target.drawArrow(x, y, static_cast<float>(contact.point.x + contact.normal.x * length),
                             static_cast<float>(contact.point.y + contact.normal.y * length));
        }
        target.setPenColour(normalPen);
        target.drawCircle(x, y, contactDot);
        target.drawLine(x, y, static_cast<float>(contact.point.x + contact.normal.x * normalLength),
                        static_cast<float>(contact.point.y + contact.normal.y * normalLength));
    }
}

void ZelkanMainFrame::drawDragLine(wxDC& dc) {
    if (!shown.dragging) return;
    KeepPenAndBrush keep(dc);
    dc.SetPen(wxPen(dragColour));
    dc.DrawLine(painter->deviceX(shown.dragFrom.x), painter->deviceY(shown.dragFrom.y),
                painter->deviceX(shown.dragTo.x), painter->deviceY(shown.dragTo.y));
}

void ZelkanMainFrame::drawSenses(wxDC& dc) {
    const int panel = SensesPanel::widthIn(picture.GetWidth());
    const wxRect area(picture.GetWidth() - panel, 0, panel, picture.GetHeight());
    SensesPanel::draw(dc, area, shown.inputs, shown.outputs);
}

void ZelkanMainFrame::redraw() {
    if (!painter) return;
    {
        SimulationLockGuard lock(simulationThread.simulationLock);
        recordPicture();
    }
    // A paused world looks the same frame after frame: the window already
    // shows it, and a paint brings it back when it was covered.
    if (onScreen && fresh.sameAs(shown)) return;
    paintPicture();
    onScreen = true;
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

void ZelkanMainFrame::onSize(wxSizeEvent& event) {
    {
        SimulationLockGuard lock(simulationThread.simulationLock);
        layOutPicture();
        if (painter) recordPicture();
    }
    if (painter) paintPicture();
    Refresh(false, nullptr);
    event.Skip();
}

// The picture covers the area below the tool bar, where mouse positions are
// measured from.
void ZelkanMainFrame::showPicture(wxDC& dc) {
    dc.Blit(0, 0, picture.GetWidth(), picture.GetHeight(), &pictureDC, 0, 0, wxCOPY, false);
}

bool ZelkanMainFrame::toWorld(const wxMouseEvent& event, float& x, float& y) const {
    if (!painter) {
        return false;
    }
    x = painter->worldX(static_cast<float>(event.GetX()));
    y = painter->worldY(static_cast<float>(event.GetY()));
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
    SimulationLockGuard lock(simulationThread.simulationLock);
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
        runAtSpeed(id);
    }
}

void ZelkanMainFrame::runAtSpeed(int id) {
    chosenSpeed = id;
    if (id == idMaximumSpeed) {
        simulationThread.setMaximumSpeed();
    } else {
        simulationThread.setTimeFactor(timeFactors[id - idSlowTime]);
    }
}

bool ZelkanMainFrame::paused() {
    SimulationLockGuard lock(simulationThread.simulationLock);
    return simulationThread.stepByStep;
}

void ZelkanMainFrame::togglePause() {
    if (paused()) {
        runAtSpeed(chosenSpeed);
        GetMenuBar()->Check(chosenSpeed, true);
    } else {
        simulationThread.setStepByStep();
        GetMenuBar()->Check(idStepByStep, true);
    }
}

void ZelkanMainFrame::onDisplay(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id >= idFps30 && id <= idFps90) {
        simulationThread.setFramesPerSecond(framesPerSecond[id - idFps30]);
    }
}

void ZelkanMainFrame::onToggleView(wxCommandEvent& event) {
    const bool on = event.IsChecked();
    if (event.GetId() == idShowContacts) {
        SimulationLockGuard lock(simulationThread.simulationLock);
        contactsShown = on;
        return;
    }
    if (on == sensesShown) return;
    {
        SimulationLockGuard lock(simulationThread.simulationLock);
        sensesShown = on;
    }
    // The window widens to hold the panel, and narrows again without it.
    const wxSize client = GetClientSize();
    SetClientSize(client.x + (on ? SensesPanel::width : -SensesPanel::widthIn(client.x)), client.y);
    SimulationLockGuard lock(simulationThread.simulationLock);
    layOutPicture();
}

void ZelkanMainFrame::onStep(wxCommandEvent&) { simulationThread.stepOnce(); }

void ZelkanMainFrame::onPause(wxCommandEvent&) { togglePause(); }

void ZelkanMainFrame::onStepWhilePaused(wxCommandEvent&) {
    if (paused()) simulationThread.stepOnce();
}

// With the keyboard on the client area the input method takes a plain
// Space as text before GTK looks at the menu keys: both keys are caught here.
void ZelkanMainFrame::onKey(wxKeyEvent& event) {
    if (event.GetModifiers() != wxMOD_NONE) {
        event.Skip();
        return;
    }
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
        togglePause();
        return;
    case WXK_RIGHT:
        if (paused()) simulationThread.stepOnce();
        return;
    default:
        event.Skip();
    }
}

void ZelkanMainFrame::resetScene() {
    if (!worldFactory) return;
    {
        SimulationLockGuard lock(simulationThread.simulationLock);
        world = worldFactory();
        simulationThread.world = world;
        if (painter) recordPicture();
    }
    if (painter) paintPicture();
    // Shown by the next redraw, even if the world then looks the same.
    onScreen = false;
    readout.restart(0, readoutClock.Time());
}

void ZelkanMainFrame::onReset(wxCommandEvent&) { resetScene(); }

void ZelkanMainFrame::showCaptureOutcome(const wxString& text) {
    SetStatusText(text, captureStatusField);
}

bool ZelkanMainFrame::savePicture(const wxString& path) {
    PictureLayout size;
    {
        SimulationLockGuard lock(simulationThread.simulationLock);
        if (!painter) return false;
        size = layout;
    }
    const wxString name = wxFileName(path).GetFullName();
    const wxString failure = PictureFile::write(path, size.width, size.height, [&](wxDC& dc) {
        dc.SetBackground(*wxWHITE_BRUSH);
        SimulationLockGuard lock(simulationThread.simulationLock);
        // The picture as on the screen, without the margin around it.
        dc.SetPen(pictureDC.GetPen());
        dc.SetBrush(pictureDC.GetBrush());
        painter->setTransform(0.0f, static_cast<float>(size.height), size.pixelsPerUnit);
        renderScene(dc);
        if (contactsShown) {
            KeepPenAndBrush keep(dc);
            drawContacts(*painter);
        }
        layOutPicture();
        painter->setDC(&pictureDC);
    });
    if (!failure.empty()) {
        showCaptureOutcome(wxString::Format("%s not saved: %s", name, failure));
        return false;
    }
    showCaptureOutcome(wxString::Format("Saved %s", name));
    return true;
}

void ZelkanMainFrame::onSavePicture(wxCommandEvent&) {
    wxFileDialog dialog(this, "Save picture as", wxEmptyString, "orbilon.png",
                        "PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    wxString path = dialog.GetPath();
    if (PictureFile::formatOf(path).empty()) {
        path += dialog.GetFilterIndex() == 1 ? ".svg" : ".png";
    }
    savePicture(path);
}

void ZelkanMainFrame::showKeys() {
    if (keysDialog == nullptr) {
        keysDialog = new wxDialog(this, wxID_ANY, "Orbilon keys");
        wxString text = keysText;
        text.Replace("\t", "  \u2014  ");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(keysDialog, wxID_ANY, text), 0, wxALL, 12);
        sizer->Add(keysDialog->CreateButtonSizer(wxCLOSE), 0, wxALL | wxALIGN_RIGHT, 8);
        keysDialog->SetSizerAndFit(sizer);
        keysDialog->SetEscapeId(wxID_CLOSE);
    }
    keysDialog->Show();
    keysDialog->Raise();
}

void ZelkanMainFrame::onKeys(wxCommandEvent&) { showKeys(); }

void ZelkanMainFrame::onAbout(wxCommandEvent&) {
    wxAboutDialogInfo info;
    info.SetName("Orbilon");
    info.SetVersion(ORBILON_VERSION);
    info.SetDescription(
        "A small creature in a box: two discs joined by a spring, with drives, eyes and touch,\n"
        "among free discs and a capsule, in a first-order rigid-body simulation.");
    wxAboutBox(info, this);
}

void ZelkanMainFrame::onQuit(wxCommandEvent&) { Close(true); }

void ZelkanMainFrame::onReadoutTimer(wxTimerEvent&) {
    std::uint32_t steps;
    double stepLength;
    {
        SimulationLockGuard lock(simulationThread.simulationLock);
        steps = world->stepCount();
        stepLength = world->timeStep();
    }
    SetStatusText(wxString::FromUTF8(readout.update(steps, stepLength, readoutClock.Time())),
                  speedStatusField);
}

// Writes the picture as an enhanced metafile and puts it, with a bitmap of
// the same picture, on the clipboard. The outcome goes to the status bar: a
// capture that fails must not pass for one that worked. Always 600 x 400 at
// 100 pixels per unit, whatever the window's size.
void ZelkanMainFrame::onCapture(wxCommandEvent&) {
    wxBitmap bitmap(pictureWidth, pictureHeight, 24);
    std::unique_ptr<EmfMetafile> metafile;
    wxString failure;
    {
        EmfDC dc(captureFileName, pictureWidth, pictureHeight);
        wxMemoryDC bitmapDC(bitmap);
        bitmapDC.SetBackground(*wxWHITE_BRUSH);
        {
            SimulationLockGuard lock(simulationThread.simulationLock);
            if (!painter) {
                return;
            }
            painter->setTransform(0.0f, static_cast<float>(pictureHeight),
                                  static_cast<float>(pixelsPerUnit));
            // Pen and brush carry over between passes, as on the picture.
            for (wxDC* target : {static_cast<wxDC*>(&dc), static_cast<wxDC*>(&bitmapDC)}) {
                target->SetPen(pictureDC.GetPen());
                target->SetBrush(pictureDC.GetBrush());
                renderScene(*target);
            }
            // Both contexts are about to go; leave the painter on the picture.
            painter->setDC(&pictureDC);
            layOutPicture();
        }
        metafile = dc.close();
        failure = dc.errorMessage();
    }
    if (!metafile) {
        showCaptureOutcome(wxString::Format("Could not save %s: %s", captureFileName, failure));
        return;
    }
    const bool onClipboard = metafile->setClipboard(bitmap);
    showCaptureOutcome(wxString::Format(
        onClipboard ? "Saved %s" : "Saved %s; the clipboard is unavailable", captureFileName));
}

}  // namespace orbilon
