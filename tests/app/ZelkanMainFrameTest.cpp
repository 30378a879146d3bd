#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "GuiWait.h"
#include "RecordingWorld.h"
#include <orbilon/app/KeysDialog.h>
#include <orbilon/app/SensesPanel.h>
#include <orbilon/app/DcPainter.h>
#include <orbilon/app/SpeedReadout.h>
#include <orbilon/app/ZelkanMainFrame.h>

namespace orbilon {

namespace {

constexpr long patience = guiPatience;

class ZelkanMainFrameTest : public ::testing::Test {
protected:
    ZelkanMainFrameTest() : frame(new ZelkanMainFrame("Orbilon", &world, 600, 400, 100)) {}
    ~ZelkanMainFrameTest() override { delete frame; }

    void start(bool stepByStep) {
        if (stepByStep) command(101);
        frame->Show();
        frame->startSimulation();
        waitForRedraws(1);
    }

    void command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    void mouse(wxEventType type, int x, int y, bool leftDown = false) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetLeftDown(leftDown);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    // A key as the window sees it where it has the keyboard.
    void key(int code) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    wxString statusText(int field) { return frame->GetStatusBar()->GetStatusText(field); }

    // Waits until the simulation thread has had `count` more redraws done.
    void waitForRedraws(int count) {
        const int before = draws();
        ASSERT_TRUE(pumpUntil([&] { return draws() - before >= count; }, patience));
    }

    std::uint32_t steps() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world.stepCount();
    }

    std::vector<RecordingWorld::MouseCall> mouseCalls() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world.mouseCalls;
    }

    int draws() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world.draws;
    }

    RecordingWorld world;
    ZelkanMainFrame* frame;
};

TEST_F(ZelkanMainFrameTest, IsRegisteredAsAFrameWithoutCreationFunction) {
    const wxClassInfo* info = frame->GetClassInfo();
    EXPECT_STREQ(info->GetClassName(), L"ZelkanMainFrame");
    EXPECT_STREQ(info->GetBaseClassName1(), L"wxFrame");
    EXPECT_FALSE(info->IsDynamic());
    EXPECT_EQ(wxClassInfo::FindClass("ZelkanMainFrame"), info);
    EXPECT_EQ(frame->GetName(), "frame");
}

TEST_F(ZelkanMainFrameTest, MenusToolsAndStatusBarAsBuilt) {
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    // Alt+S, Alt+D, Alt+C and Alt+H open them.
    const char* const titles[] = {"&Speed", "&Display", "S&cene", "&Help"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bar->GetMenuLabel(i), titles[i]);
    }
    EXPECT_EQ(bar->GetMenuLabelText(0), "Speed");
    EXPECT_EQ(bar->GetMenuLabelText(1), "Display");
    for (int id = 101; id <= 111; ++id) {
        SCOPED_TRACE(id);
        wxMenuItem* item = bar->FindItem(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetKind(), wxITEM_RADIO);
        EXPECT_EQ(item->IsChecked(), id == 103 || id == 109);
        // The second column is readable text, not a keyboard accelerator.
        EXPECT_EQ(item->GetItemLabel().Find('\t'), wxNOT_FOUND);
        EXPECT_EQ(item->GetAccel(), nullptr);
    }
    // Pause and one step follow the radio group, after a separator.
    ASSERT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 11u);
    EXPECT_TRUE(bar->GetMenu(0)->FindItemByPosition(8)->IsSeparator());
    EXPECT_EQ(bar->FindItem(101)->GetItemLabel(), "Step by step");
    EXPECT_THAT(bar->FindItem(102)->GetItemLabel().utf8_string(),
                ::testing::AllOf(::testing::StartsWith("/10"), ::testing::EndsWith("slow time")));
    EXPECT_THAT(bar->FindItem(103)->GetItemLabel().utf8_string(),
                ::testing::AllOf(::testing::StartsWith("x1"), ::testing::EndsWith("real time")));
    EXPECT_EQ(bar->FindItem(108)->GetItemLabel(), "Maximum speed");
    EXPECT_EQ(bar->FindItem(109)->GetItemLabel(), "30 Frames Per Second");

    // The views come after a separator, off at start, then the lesions;
    // with nothing to lesion its items are there but disabled.
    wxMenu* display = bar->GetMenu(1);
    ASSERT_EQ(display->GetMenuItemCount(), 8u);
    EXPECT_TRUE(display->FindItemByPosition(3)->IsSeparator());
    EXPECT_TRUE(display->FindItemByPosition(6)->IsSeparator());
    wxMenuItem* lesions = display->FindItemByPosition(7);
    ASSERT_TRUE(lesions->IsSubMenu());
    EXPECT_EQ(lesions->GetItemLabelText(), "Lesion");
    ASSERT_EQ(lesions->GetSubMenu()->GetMenuItemCount(), 5u);
    for (int id = 123; id <= 127; ++id) {
        EXPECT_EQ(bar->FindItem(id)->GetKind(), wxITEM_CHECK) << id;
        EXPECT_FALSE(bar->IsEnabled(id)) << id;
    }
    for (int id : {116, 117}) {
        SCOPED_TRACE(id);
        wxMenuItem* item = bar->FindItem(id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetKind(), wxITEM_CHECK);
        EXPECT_FALSE(item->IsChecked());
    }
    EXPECT_EQ(bar->FindItem(116)->GetItemLabelText(), "Show contacts");
    EXPECT_EQ(bar->FindItem(117)->GetItemLabelText(), "Show senses");

    // Scene and Help, with their keys.
    struct Item {
        int id;
        const char* text;
        int key;
        int flags;
    };
    const Item items[] = {{121, "Pause or resume", WXK_SPACE, wxACCEL_NORMAL},
                          {122, "One step while paused (Right arrow)", 0, 0},
                          {114, "Reset", 'R', wxACCEL_CTRL},
                          {115, "Save picture as\u2026", 0, 0},
                          {120, "Quit", 'Q', wxACCEL_CTRL},
                          {118, "Keys", WXK_F1, wxACCEL_NORMAL},
                          {119, "About Orbilon", 0, 0}};
    for (const Item& expected : items) {
        SCOPED_TRACE(expected.id);
        wxMenuItem* item = bar->FindItem(expected.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetItemLabelText(), wxString::FromUTF8(expected.text));
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        if (expected.key == 0) {
            EXPECT_EQ(accel, nullptr);
        } else {
            ASSERT_NE(accel, nullptr);
            EXPECT_EQ(accel->GetKeyCode(), expected.key);
            EXPECT_EQ(accel->GetFlags(), expected.flags);
        }
    }
    EXPECT_EQ(bar->FindItem(114)->GetMenu(), bar->GetMenu(2));
    EXPECT_EQ(bar->FindItem(118)->GetMenu(), bar->GetMenu(3));
    // Nothing to rebuild the scene with: no Reset.
    EXPECT_FALSE(bar->IsEnabled(114));
    frame->setWorldFactory([this] { return &world; });
    EXPECT_TRUE(bar->IsEnabled(114));

    wxToolBar* tools = frame->GetToolBar();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetName(), "toolbar");
    ASSERT_EQ(tools->GetToolsCount(), 2u);
    EXPECT_EQ(tools->GetToolPos(112), 0);
    EXPECT_EQ(tools->GetToolPos(113), 1);
    EXPECT_EQ(tools->FindById(112)->GetLabel(), "Step");
    EXPECT_EQ(tools->FindById(113)->GetLabel(), "Capture");
    EXPECT_FALSE(tools->GetToolShortHelp(112).empty());
    EXPECT_FALSE(tools->GetToolShortHelp(113).empty());

    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 3);
    EXPECT_EQ(status->GetName(), "status_line");
}

TEST_F(ZelkanMainFrameTest, ClientAreaHoldsThePictureBelowTheToolBar) {
    frame->Show();
    ASSERT_TRUE(pumpUntil([&] { return frame->GetClientSize() == wxSize(600, 405); }, 5000));
    // The picture covers the client area; the world's 600 x 400 at 100
    // pixels per unit sit in its top-left corner, as they always did.
    EXPECT_EQ(frame->scenePicture().picture.GetWidth(), 600);
    EXPECT_EQ(frame->scenePicture().picture.GetHeight(), 405);
    const PictureLayout layout = frame->pictureLayout();
    EXPECT_EQ(layout.left, 0);
    EXPECT_EQ(layout.top, 0);
    EXPECT_EQ(layout.width, 600);
    EXPECT_EQ(layout.height, 400);
    EXPECT_EQ(layout.pixelsPerUnit, 100.0f);
}

TEST_F(ZelkanMainFrameTest, EachCommandSetsTheThread) {
    struct Case {
        int id;
        bool stepByStep;
        float timeFactor;
        int framePeriod;
    };
    const Case cases[] = {
        {102, false, 0.1f, 33},  {103, false, 1.0f, 33},    {104, false, 3.0f, 33},
        {105, false, 10.0f, 33}, {106, false, 30.0f, 33},   {107, false, 100.0f, 33},
        {101, true, 100.0f, 33}, {110, true, 100.0f, 16},
        {111, true, 100.0f, 11}, {109, true, 100.0f, 33},  {102, false, 0.1f, 33},
    };
    SimulationThread& thread = frame->simulationThread;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        command(c.id);
        EXPECT_EQ(thread.stepByStep, c.stepByStep);
        EXPECT_FALSE(thread.unpaced);
        EXPECT_EQ(thread.timeFactor, c.timeFactor);
        EXPECT_EQ(thread.framePeriod, c.framePeriod);
    }
    // Maximum speed is unpaced; any factor or step by step ends it.
    command(108);
    EXPECT_TRUE(thread.unpaced);
    EXPECT_FALSE(thread.stepByStep);
    command(101);
    EXPECT_TRUE(thread.stepByStep);
    command(108);
    EXPECT_FALSE(thread.stepByStep);
    command(102);
    EXPECT_FALSE(thread.unpaced);
    // Ids outside the table do nothing.
    wxCommandEvent outside(wxEVT_MENU, 120);
    frame->onSpeed(outside);
    frame->onDisplay(outside);
    EXPECT_EQ(thread.timeFactor, 0.1f);
    EXPECT_EQ(thread.framePeriod, 33);
    EXPECT_EQ(steps(), 0u);
    // Step works before the simulation runs, too.
    command(112);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(ZelkanMainFrameTest, StepAddsExactlyOneStepInStepByStepMode) {
    start(true);
    EXPECT_EQ(steps(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 0"; }, patience));
    for (std::uint32_t press = 1; press <= 3; ++press) {
        command(112);
        EXPECT_EQ(steps(), press);
        // Visible at a later redraw; two more redraws add no step.
        const wxString shown = wxString::Format("Step: %u", press);
        ASSERT_TRUE(pumpUntil([&] { return statusText(0) == shown; }, patience));
        waitForRedraws(2);
        EXPECT_EQ(steps(), press);
    }
    // Redraws go on while nothing steps.
    waitForRedraws(3);
    EXPECT_EQ(steps(), 3u);
}

TEST_F(ZelkanMainFrameTest, RunsAtTheChosenFactor) {
    start(false);
    command(108);
    ASSERT_TRUE(pumpUntil([&] { return steps() > 200; }, patience));
    command(101);
    // The frame under way when the mode changed may still step; after it
    // only redraws come.
    waitForRedraws(2);
    const std::uint32_t stopped = steps();
    waitForRedraws(3);
    EXPECT_EQ(steps(), stopped);
}

TEST_F(ZelkanMainFrameTest, MouseIsConvertedToWorldCoordinates) {
    mouse(wxEVT_LEFT_DOWN, 300, 200);  // no painter yet: ignored
    EXPECT_TRUE(mouseCalls().empty());
    start(true);

    mouse(wxEVT_LEFT_DOWN, 300, 200);
    mouse(wxEVT_LEFT_UP, 0, 400);
    mouse(wxEVT_LEFT_DCLICK, 150, 50);
    mouse(wxEVT_MOTION, 600, 0, true);
    mouse(wxEVT_MOTION, 10, 10, false);
    const auto calls = mouseCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].operation, "leftButtonDown");
    EXPECT_EQ(calls[0].x, 3.0f);
    EXPECT_EQ(calls[0].y, 2.0f);
    EXPECT_EQ(calls[1].operation, "leftButtonUp");
    EXPECT_EQ(calls[1].x, 0.0f);
    EXPECT_EQ(calls[1].y, 0.0f);
    // A quick second press arrives as a double-click: still a press.
    EXPECT_EQ(calls[2].operation, "leftButtonDown");
    EXPECT_EQ(calls[2].x, 1.5f);
    EXPECT_EQ(calls[2].y, 3.5f);
    EXPECT_EQ(calls[3].operation, "setMousePosition");
    EXPECT_EQ(calls[3].x, 6.0f);
    EXPECT_EQ(calls[3].y, 4.0f);
}

TEST_F(ZelkanMainFrameTest, RightButtonOnlyMovesTheMousePosition) {
    start(true);
    wxMouseEvent rightMotion(wxEVT_MOTION);
    rightMotion.SetPosition(wxPoint(50, 50));
    rightMotion.SetRightDown(true);
    frame->ProcessWindowEvent(rightMotion);
    EXPECT_TRUE(mouseCalls().empty());

    mouse(wxEVT_RIGHT_DOWN, 100, 300);
    const auto calls = mouseCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "rightButtonDown");
    EXPECT_EQ(calls[1].operation, "setMousePosition");
    EXPECT_EQ(world.mouseX(), 1.0f);
    EXPECT_EQ(world.mouseY(), 1.0f);
    mouse(wxEVT_RIGHT_UP, 200, 100);
    EXPECT_EQ(mouseCalls().at(2).operation, "rightButtonUp");
    EXPECT_EQ(world.mouseX(), 2.0f);
    EXPECT_EQ(world.mouseY(), 3.0f);
    EXPECT_EQ(steps(), 0u);
}

// What the screen shows of the picture's place: the top of the client area.
wxImage screenPicture(ZelkanMainFrame* frame) {
    const wxSize size(600, 400);
    const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
    wxScreenDC screen;
    wxBitmap shot(size.x, size.y);
    {
        wxMemoryDC copy(shot);
        copy.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    return shot.ConvertToImage();
}

// What the screen shows and which window has the keyboard depend on the other
// windows of the display: these tests run with no other test beside them.
class ZelkanMainFrameOnScreen : public ZelkanMainFrameTest {};

TEST_F(ZelkanMainFrameOnScreen, RedrawsAreVisibleAtTheTopOfTheClientArea) {
    start(true);
    // The test world draws a black disc of radius 25 around world (3, 2).
    const auto discAtThePicturesCentre = [](const wxImage& image) {
        return image.GetRed(300, 200) == 0 && image.GetRed(300, 220) == 0 &&
               image.GetRed(300, 230) == 255 && image.GetRed(10, 10) == 255 &&
               image.GetGreen(10, 10) == 255;
    };
    frame->Raise();
    wxImage image;
    const bool shown = pumpUntil([&] {
        image = screenPicture(frame);
        return discAtThePicturesCentre(image);
    });
    EXPECT_TRUE(shown) << "at (300, 200), (300, 220), (300, 230), (10, 10): "
                       << int(image.GetRed(300, 200)) << ' ' << int(image.GetRed(300, 220)) << ' '
                       << int(image.GetRed(300, 230)) << ' ' << int(image.GetRed(10, 10));
}

TEST_F(ZelkanMainFrameTest, SpacePausesAndResumesTheChosenSpeedAndRightArrowSteps) {
    start(false);
    command(105);
    wxMenuBar* bar = frame->GetMenuBar();
    SimulationThread& thread = frame->simulationThread;
    key(WXK_SPACE);
    EXPECT_TRUE(thread.stepByStep);
    EXPECT_TRUE(bar->IsChecked(101));
    // The frame under way may still step; then only the arrow does.
    waitForRedraws(2);
    const std::uint32_t paused = steps();
    key(WXK_RIGHT);
    key(WXK_RIGHT);
    EXPECT_EQ(steps(), paused + 2);
    EXPECT_TRUE(thread.stepByStep);

    key(WXK_SPACE);
    EXPECT_FALSE(thread.stepByStep);
    EXPECT_EQ(thread.timeFactor, 10.0f);
    EXPECT_TRUE(bar->IsChecked(105));

    // Paused from the menu, Space resumes the speed chosen before; so does
    // it for maximum speed, and so does its menu item.
    command(108);
    command(101);
    key(WXK_SPACE);
    EXPECT_FALSE(thread.stepByStep);
    EXPECT_TRUE(thread.unpaced);
    EXPECT_TRUE(bar->IsChecked(108));
    key(WXK_SPACE);
    EXPECT_TRUE(thread.stepByStep);
    command(121);
    EXPECT_FALSE(thread.stepByStep);
    EXPECT_TRUE(bar->IsChecked(108));
}

// Without a control that takes the keyboard, GTK hands the keys to no window
// and the arrows never reach the frame.
TEST_F(ZelkanMainFrameOnScreen, TheWindowTakesTheKeyboard) {
    start(true);
    EXPECT_TRUE(pumpUntil([&] { return wxWindow::FindFocus() == frame; }, patience));
}

// At the width the window opens with, every field shows its longest
// realistic text whole, measured in the status bar's own font: the largest
// step count, readouts of a long fast run, and a failed save whose reason
// goes to the field's tooltip.
TEST_F(ZelkanMainFrameTest, StatusFieldsAreReadableAtTheOpeningWidth) {
    world.setStepCount(4294967295u);
    start(true);
    ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 4294967295"; }, patience));
    ASSERT_FALSE(frame->savePicture("/nonexistent-orbilon-folder/orbilon.png"));
    const std::string longest = SpeedReadout::time(4294967295u, 0.02);
    SpeedReadout fast;
    fast.restart(4000000000u, 0);
    SpeedReadout highFactor;
    highFactor.restart(0, 0);
    struct Case {
        int field;
        wxString text;
    };
    const Case cases[] = {
        {0, statusText(0)},
        {1, statusText(1)},
        {1, "Saved, no clipboard"},
        {1, "capture.wmf not saved"},
        {2, statusText(2)},
        {2, wxString::FromUTF8(longest + "  " + fast.update(4000081484u, 0.02, 1000))},
        {2, wxString::FromUTF8(SpeedReadout::time(4999999, 0.02) + "  " + highFactor.update(99999, 0.02, 1000))},
        {2, wxString::FromUTF8("Paused  " + SpeedReadout::time(4999999, 0.02))},
    };
    wxStatusBar* status = frame->GetStatusBar();
    EXPECT_LE(status->GetSize().x, 620);
    wxClientDC dc(status);
    dc.SetFont(status->GetFont());
    const int margin = 6;  // the field's border and the text's inset
    for (const Case& c : cases) {
        wxRect field;
        ASSERT_TRUE(status->GetFieldRect(c.field, field));
        EXPECT_LE(dc.GetTextExtent(c.text).x + margin, field.width)
            << '"' << c.text << "\" in field " << c.field << ", " << field.width << " pixels wide";
    }
    EXPECT_EQ(statusText(1), "orbilon.png not saved");
    // The reason is in the tooltip, where the pointer rests on the field.
    wxRect outcome;
    ASSERT_TRUE(status->GetFieldRect(1, outcome));
    wxMouseEvent over(wxEVT_MOTION);
    over.SetPosition(outcome.GetPosition() + wxPoint(4, 4));
    status->ProcessWindowEvent(over);
    EXPECT_TRUE(status->GetToolTipText().StartsWith("orbilon.png not saved: "))
        << status->GetToolTipText();
    EXPECT_GT(status->GetToolTipText().length(), statusText(1).length() + 4);
    wxMouseEvent beside(wxEVT_MOTION);
    beside.SetPosition(wxPoint(4, 4));
    status->ProcessWindowEvent(beside);
    EXPECT_EQ(status->GetToolTipText(), "");
}

// The simulated time beside the counter is always that of the step shown,
// also while it runs and right after a reset.
TEST_F(ZelkanMainFrameTest, TheTimeShownIsThatOfTheStepShown) {
    RecordingWorld fresh;
    frame->setWorldFactory([&] { return &fresh; });
    start(true);
    for (int press = 0; press < 7; ++press) command(112);
    ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 7"; }, patience));
    EXPECT_TRUE(statusText(2).Contains("t = 0.14 s")) << statusText(2);

    // Running fast, the two agree at every look, whatever the readout's period.
    command(105);
    for (int look = 0; look < 20; ++look) {
        waitForRedraws(1);
        unsigned long step = 0;
        ASSERT_TRUE(statusText(0).AfterFirst(' ').ToULong(&step)) << statusText(0);
        const wxString time = wxString::FromUTF8(SpeedReadout::time(static_cast<std::uint32_t>(step), 0.02));
        EXPECT_TRUE(statusText(2).StartsWith(time)) << statusText(0) << " beside " << statusText(2);
    }

    command(101);
    // The frame under way may still step; then only the tool does.
    waitForRedraws(2);
    command(114);
    command(112);
    command(112);
    ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 2"; }, patience));
    EXPECT_TRUE(statusText(2).Contains("t = 0.04 s")) << statusText(2);
    delete frame;
    frame = nullptr;
}

TEST_F(ZelkanMainFrameTest, PausedIsShownWhileTheWorldWaitsForSteps) {
    start(false);
    struct Case {
        const char* what;
        std::function<void()> act;
        bool paused;
    };
    const Case cases[] = {
        {"running at start", [] {}, false},
        {"Space", [&] { key(WXK_SPACE); }, true},
        {"Space again", [&] { key(WXK_SPACE); }, false},
        {"Step by step", [&] { command(101); }, true},
        {"x3", [&] { command(104); }, false},
        {"Pause from the menu", [&] { command(121); }, true},
        {"Maximum speed", [&] { command(108); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(statusText(2).StartsWith("Paused"), c.paused) << statusText(2);
        // A redraw keeps it so.
        waitForRedraws(2);
        EXPECT_EQ(statusText(2).StartsWith("Paused"), c.paused) << statusText(2);
    }
}

TEST_F(ZelkanMainFrameTest, ResetKeepsSpeedAndFrameRateAndStartsTheReadoutAfresh) {
    RecordingWorld fresh;
    int resets = 0;
    frame->setWorldFactory([&] {
        ++resets;
        return &fresh;
    });
    start(true);
    command(112);
    command(105);
    command(110);
    command(114);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(frame->world, &fresh);
    EXPECT_EQ(frame->simulationThread.world, &fresh);
    EXPECT_EQ(frame->simulationThread.timeFactor, 10.0f);
    EXPECT_EQ(frame->simulationThread.framePeriod, 16);
    // The new world is the one drawn, stepped and given the mouse.
    ASSERT_TRUE(pumpUntil([&] {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return fresh.draws > 0 && fresh.stepCount() > 0;
    }, patience));
    mouse(wxEVT_RIGHT_DOWN, 300, 200);
    {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        EXPECT_EQ(fresh.mouseCalls.size(), 2u);
    }
    // The new world goes with this test: the frame must go first.
    delete frame;
    frame = nullptr;
}

TEST_F(ZelkanMainFrameTest, MouseMapsThroughTheScaleAtEverySize) {
    start(true);
    struct Case {
        int width;
        int height;
    };
    for (const Case& c : {Case{900, 705}, Case{400, 305}, Case{1000, 405}, Case{600, 405}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        frame->SetClientSize(c.width, c.height);
        const PictureLayout fitted = PictureLayout::fit(c.width, c.height, 600, 400, 100, 5);
        // The window may take its size in more than one step.
        ASSERT_TRUE(pumpUntil(
            [&] {
                SimulationLockGuard lock(frame->simulationThread.simulationLock);
                return frame->GetClientSize() == wxSize(c.width, c.height) &&
                       frame->scenePicture().picture.GetSize() == wxSize(c.width, c.height) &&
                       frame->pictureLayout().width == fitted.width &&
                       frame->pictureLayout().top == fitted.top;
            },
            patience));
        const PictureLayout layout = frame->pictureLayout();
        const float unit = layout.pixelsPerUnit;
        // The box's corners and a point inside it.
        struct Point {
            float x;
            float y;
        };
        for (const Point& p : {Point{0.0f, 0.0f}, Point{6.0f, 4.0f}, Point{3.0f, 2.0f}, Point{1.5f, 3.5f}}) {
            const int px = static_cast<int>(std::lround(layout.left + p.x * unit));
            const int py = static_cast<int>(std::lround(layout.top + layout.height - p.y * unit));
            mouse(wxEVT_LEFT_DOWN, px, py);
            const RecordingWorld::MouseCall call = mouseCalls().back();
            EXPECT_NEAR(call.x, p.x, 0.5f / unit);
            EXPECT_NEAR(call.y, p.y, 0.5f / unit);
        }
        // The test world's black disc of radius 0.25 at (3, 2), drawn to scale.
        waitForRedraws(3);
        wxImage image;
        {
            SimulationLockGuard lock(frame->simulationThread.simulationLock);
            wxBitmap copy(c.width, c.height, 24);
            wxMemoryDC dc(copy);
            dc.Blit(0, 0, c.width, c.height, &frame->scenePicture().pictureDC, 0, 0);
            dc.SelectObject(wxNullBitmap);
            image = copy.ConvertToImage();
        }
        const int cx = static_cast<int>(layout.left + 3.0f * unit);
        const int cy = static_cast<int>(layout.top + layout.height - 2.0f * unit);
        const int r = static_cast<int>(0.25f * unit);
        EXPECT_EQ(image.GetRed(cx, cy), 0);
        EXPECT_EQ(image.GetRed(cx, cy + r - 2), 0);
        EXPECT_EQ(image.GetRed(cx, cy + r + 3), 255);
        // Outside the box: the grey margin, where there is one.
        if (layout.left > 2) {
            EXPECT_EQ(image.GetRed(1, cy), 224);
        }
    }
}

// A window as wide as the screen does not grow past it for the senses
// panel: the world's picture gives way instead, and gets its room back.
TEST_F(ZelkanMainFrameTest, TheSensesPanelKeepsTheWindowOnTheScreen) {
    start(true);
    const wxRect screen = wxDisplay(frame).GetClientArea();
    frame->SetSize(screen.x, screen.y, screen.width, std::min(screen.height, 700));
    ASSERT_TRUE(pumpUntil([&] { return frame->GetSize().x == screen.width; }, patience));
    const wxSize before = frame->GetSize();
    const int wholeWidth = frame->pictureLayout().width;

    wxCommandEvent on(wxEVT_MENU, 117);
    on.SetInt(1);
    frame->ProcessWindowEvent(on);
    ASSERT_TRUE(frame->showsSenses());
    const auto besideThePanel = [&] {
        const PictureLayout layout = frame->pictureLayout();
        return layout.left + layout.width <= frame->GetClientSize().x - SensesPanel::width;
    };
    EXPECT_TRUE(pumpUntil(besideThePanel, patience));
    EXPECT_EQ(frame->GetSize(), before);
    EXPECT_LE(frame->GetScreenRect().GetRight(), screen.GetRight());

    wxCommandEvent off(wxEVT_MENU, 117);
    off.SetInt(0);
    frame->ProcessWindowEvent(off);
    EXPECT_TRUE(pumpUntil([&] { return frame->pictureLayout().width == wholeWidth; }, patience));
    EXPECT_EQ(frame->GetSize(), before);
}

// Keys in one column, what they do in the next: never run together.
TEST_F(ZelkanMainFrameTest, KeysAreListedInTwoColumns) {
    start(true);
    command(118);
    wxWindow* window = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        window = wxWindow::FindWindowByLabel("Orbilon keys");
        return window != nullptr && window->IsShown();
    }, patience));
    auto* keys = dynamic_cast<KeysDialog*>(window);
    ASSERT_NE(keys, nullptr);
    int keysEnd = 0;
    for (int row = 0; row < KeysDialog::keyCount; ++row) {
        const wxRect key = keys->keyText(row)->GetRect();
        keysEnd = std::max(keysEnd, key.GetRight());
    }
    int actionsStart = -1;
    for (int row = 0; row < KeysDialog::keyCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(keys->keyText(row)->GetLabel(), KeysDialog::keys[row].keys);
        EXPECT_EQ(keys->actionText(row)->GetLabel(), KeysDialog::keys[row].action);
        const wxRect key = keys->keyText(row)->GetRect();
        const wxRect action = keys->actionText(row)->GetRect();
        // One column edge for every description, clear of the widest key.
        if (actionsStart < 0) actionsStart = action.x;
        EXPECT_EQ(action.x, actionsStart);
        EXPECT_GT(action.x, keysEnd + 8);
        EXPECT_NEAR(action.y + action.height / 2, key.y + key.height / 2, 2);
        // Below the row before.
        if (row > 0) {
            EXPECT_GE(key.y, keys->keyText(row - 1)->GetRect().GetBottom());
        }
    }
    EXPECT_EQ(KeysDialog::keys[0].keys, std::string("Space"));
    // The dialog shows the whole of both columns.
    EXPECT_GE(keys->GetClientSize().x, keys->actionText(0)->GetRect().GetRight());
}

TEST(ZelkanMainFrameLifetime, FrameWhoseSimulationNeverRanIsDestroyedCleanly) {
    RecordingWorld world;
    for (int i = 0; i < 3; ++i) {
        ZelkanMainFrame* frame = new ZelkanMainFrame("Orbilon", &world, 600, 400, 100);
        delete frame;
    }
    EXPECT_EQ(world.stepCount(), 0u);
    EXPECT_EQ(world.draws, 0);
}

// How promptly the real program closes is measured end to end; here the
// bound only catches a thread that does not end at all.
TEST(ZelkanMainFrameLifetime, ClosingEndsTheThreadInEveryMode) {
    for (int id : {101, 102, 103, 108}) {
        SCOPED_TRACE(id);
        RecordingWorld world;
        ZelkanMainFrame* frame = new ZelkanMainFrame("Orbilon", &world, 600, 400, 100);
        frame->Show();
        frame->startSimulation();
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        // Running in that mode: a frame's redraw is done.
        ASSERT_TRUE(pumpUntil(
            [&] {
                SimulationLockGuard lock(frame->simulationThread.simulationLock);
                return world.draws >= 2;
            },
            patience));
        wxStopWatch watch;
        delete frame;
        EXPECT_LT(watch.Time(), patience);
    }
}

}  // namespace

}  // namespace orbilon
