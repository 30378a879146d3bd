#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "RecordingWorld.h"
#include "app/DcPainter.h"
#include "app/ZelkanMainFrame.h"

namespace {

// Lets the toolkit and the simulation thread's redraws run for a while.
void pumpEvents(long milliseconds) {
    wxStopWatch watch;
    while (watch.Time() < milliseconds) {
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
}

// Pumps events until the condition holds or the time is up.
template <typename Condition>
bool pumpUntil(Condition condition, long milliseconds) {
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > milliseconds) return false;
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    return true;
}

class ZelkanMainFrameTest : public ::testing::Test {
protected:
    ZelkanMainFrameTest() : frame(new ZelkanMainFrame("Orbilon", &world, 600, 400, 100)) {}
    ~ZelkanMainFrameTest() override { delete frame; }

    void start(bool stepByStep) {
        if (stepByStep) command(101);
        frame->Show();
        frame->startSimulation();
        pumpEvents(100);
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

    std::uint32_t steps() {
        wxMutexLocker lock(frame->simulationThread.simulationLock);
        return world.stepCount;
    }

    std::vector<RecordingWorld::MouseCall> mouseCalls() {
        wxMutexLocker lock(frame->simulationThread.simulationLock);
        return world.mouseCalls;
    }

    int draws() {
        wxMutexLocker lock(frame->simulationThread.simulationLock);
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
    ASSERT_EQ(bar->GetMenuCount(), 2u);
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
    EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 8u);
    EXPECT_EQ(bar->GetMenu(1)->GetMenuItemCount(), 3u);
    EXPECT_EQ(bar->FindItem(101)->GetItemLabel(), "Step by step");
    EXPECT_THAT(bar->FindItem(102)->GetItemLabel().utf8_string(),
                ::testing::AllOf(::testing::StartsWith("/10"), ::testing::EndsWith("slow time")));
    EXPECT_THAT(bar->FindItem(103)->GetItemLabel().utf8_string(),
                ::testing::AllOf(::testing::StartsWith("x1"), ::testing::EndsWith("real time")));
    EXPECT_EQ(bar->FindItem(109)->GetItemLabel(), "30 Frames Per Second");

    wxToolBar* tools = frame->GetToolBar();
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->GetName(), "toolbar");
    ASSERT_EQ(tools->GetToolsCount(), 2u);
    EXPECT_EQ(tools->GetToolPos(112), 0);
    EXPECT_EQ(tools->GetToolPos(113), 1);
    EXPECT_EQ(tools->FindById(112)->GetLabel(), "Step");
    EXPECT_EQ(tools->FindById(113)->GetLabel(), "Capture");

    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetFieldsCount(), 3);
    EXPECT_EQ(status->GetName(), "status_line");
}

TEST_F(ZelkanMainFrameTest, ClientAreaHoldsThePictureBelowTheToolBar) {
    frame->Show();
    pumpEvents(50);
    EXPECT_EQ(frame->GetClientSize(), wxSize(600, 405));
    EXPECT_EQ(frame->picture.GetWidth(), 600);
    EXPECT_EQ(frame->picture.GetHeight(), 400);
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
        {108, false, 1000.0f, 33}, {101, true, 1000.0f, 33}, {110, true, 1000.0f, 16},
        {111, true, 1000.0f, 11}, {109, true, 1000.0f, 33},  {102, false, 0.1f, 33},
    };
    SimulationThread& thread = frame->simulationThread;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        command(c.id);
        EXPECT_EQ(thread.stepByStep, c.stepByStep);
        EXPECT_EQ(thread.timeFactor, c.timeFactor);
        EXPECT_EQ(thread.framePeriod, c.framePeriod);
    }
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
    ASSERT_TRUE(pumpUntil([&] { return frame->GetStatusBar()->GetStatusText(0) == "Step: 0"; }, 1000));
    for (std::uint32_t press = 1; press <= 3; ++press) {
        command(112);
        EXPECT_EQ(steps(), press);
        pumpEvents(80);
        EXPECT_EQ(steps(), press);
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), wxString::Format("Step: %u", press));
    }
    // Redraws go on while nothing steps.
    const int before = draws();
    pumpEvents(200);
    EXPECT_GE(draws() - before, 3);
    EXPECT_EQ(steps(), 3u);
}

TEST_F(ZelkanMainFrameTest, RunsAtTheChosenFactor) {
    start(false);
    command(108);
    ASSERT_TRUE(pumpUntil([&] { return steps() > 200; }, 3000));
    command(101);
    pumpEvents(100);
    const std::uint32_t stopped = steps();
    pumpEvents(150);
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
    EXPECT_EQ(world.mouseX, 1.0f);
    EXPECT_EQ(world.mouseY, 1.0f);
    mouse(wxEVT_RIGHT_UP, 200, 100);
    EXPECT_EQ(mouseCalls().at(2).operation, "rightButtonUp");
    EXPECT_EQ(world.mouseX, 2.0f);
    EXPECT_EQ(world.mouseY, 3.0f);
    EXPECT_EQ(steps(), 0u);
}

// What the screen shows of the picture's place: the top of the client area.
wxImage screenPicture(ZelkanMainFrame* frame) {
    const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
    wxScreenDC screen;
    wxBitmap shot(600, 400);
    {
        wxMemoryDC copy(shot);
        copy.Blit(0, 0, 600, 400, &screen, origin.x, origin.y);
    }
    return shot.ConvertToImage();
}

TEST_F(ZelkanMainFrameTest, RedrawsAreVisibleAtTheTopOfTheClientArea) {
    start(true);
    frame->Raise();
    // The test world draws a black disc of radius 25 around world (3, 2).
    wxImage image;
    const bool shown = pumpUntil(
        [&] {
            image = screenPicture(frame);
            return image.GetRed(300, 200) == 0;
        },
        3000);
    ASSERT_TRUE(shown);
    EXPECT_EQ(image.GetRed(300, 220), 0);
    EXPECT_EQ(image.GetRed(300, 230), 255);
    EXPECT_EQ(image.GetRed(10, 10), 255);
    EXPECT_EQ(image.GetGreen(10, 10), 255);
}

TEST(ZelkanMainFrameLifetime, FrameWhoseSimulationNeverRanIsDestroyedCleanly) {
    RecordingWorld world;
    for (int i = 0; i < 3; ++i) {
        ZelkanMainFrame* frame = new ZelkanMainFrame("Orbilon", &world, 600, 400, 100);
        delete frame;
    }
    EXPECT_EQ(world.stepCount, 0u);
    EXPECT_EQ(world.draws, 0);
}

TEST(ZelkanMainFrameLifetime, ClosingEndsTheThreadPromptlyInEveryMode) {
    for (int id : {101, 102, 103, 108}) {
        SCOPED_TRACE(id);
        RecordingWorld world;
        ZelkanMainFrame* frame = new ZelkanMainFrame("Orbilon", &world, 600, 400, 100);
        frame->Show();
        frame->startSimulation();
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        pumpEvents(150);
        wxStopWatch watch;
        delete frame;
        EXPECT_LT(watch.Time(), 1000);
    }
}

}  // namespace
