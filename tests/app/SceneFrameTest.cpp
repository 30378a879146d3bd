// The window with the real scene: reset, the views, export and the drag of
// a disc through a wall, driven through the frame's commands and mouse
// handlers as a user would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <optional>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "GuiWait.h"
#include <orbilon/app/DcPainter.h>
#include <orbilon/app/OrbilonSceneView.h>
#include <orbilon/app/SensesPanel.h>
#include <orbilon/app/ZelkanMainFrame.h>
#include <orbilon/model/Body.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace {

constexpr std::uint32_t seed = 11;
// Free discs of the scene by their place in the world's list.
constexpr std::size_t disc1 = 5;  // radius 0.1 at (5, 3)
constexpr std::size_t disc5 = 9;  // radius 0.25 at (4.7, 2.5)

std::unique_ptr<OrbilonWorld> makeWorld() {
    return std::make_unique<OrbilonWorld>(
        std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seed));
}

struct Pose {
    Vector2 position;
    double angle;
    bool operator==(const Pose& o) const { return position == o.position && angle == o.angle; }
};

// Every body's pose, the agent's two discs in place of the agent.
std::vector<Pose> poses(OrbilonWorld& world) {
    std::vector<Pose> result;
    for (const auto& body : world.bodies()) result.push_back({body->position, body->angle});
    Agent& agent = world.agent();
    for (const Body* disc : {static_cast<Body*>(&agent.leftDisc()), static_cast<Body*>(&agent.rightDisc())}) {
        result.push_back({disc->position, disc->angle});
    }
    return result;
}

class SceneFrameTest : public ::testing::Test {
protected:
    SceneFrameTest() : world(makeWorld()) {
        frame = new ZelkanMainFrame("Orbilon", world.get(), 600, 400, 100);
        view.show(world.get());
        frame->setSceneView(&view);
        frame->setWorldFactory([this] {
            world = makeWorld();
            view.show(world.get());
            return world.get();
        });
    }
    ~SceneFrameTest() override { delete frame; }

    // Step by step from the first frame on: the scene moves only when told.
    void start() {
        command(101);
        frame->Show();
        frame->startSimulation();
        ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 0"; }));
        ASSERT_TRUE(pumpUntil([&] { return frame->GetClientSize() == wxSize(600, 405); }));
    }

    void command(int id, bool checked = false) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        event.SetInt(checked ? 1 : 0);
        frame->ProcessWindowEvent(event);
    }

    void step(int count) {
        for (int i = 0; i < count; ++i) command(112);
    }

    // The window's pixel of a world point, at the window's current scale.
    wxPoint pixelOf(double x, double y) const {
        const PictureLayout layout = frame->pictureLayout();
        return wxPoint(static_cast<int>(std::lround(layout.left + x * layout.pixelsPerUnit)),
                       static_cast<int>(std::lround(layout.top + layout.height - y * layout.pixelsPerUnit)));
    }

    void mouse(wxEventType type, double x, double y, bool leftDown) {
        wxMouseEvent event(type);
        event.SetPosition(pixelOf(x, y));
        event.SetLeftDown(leftDown);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    wxString statusText(int field) { return frame->GetStatusBar()->GetStatusText(field); }

    // Waits for a redraw that shows the current step.
    void waitForRedraw() {
        // A step, then the picture that shows it.
        step(1);
        const wxString shown = wxString::Format("Step: %u", counter());
        ASSERT_TRUE(pumpUntil([&] { return statusText(0) == shown; }));
    }

    std::uint32_t counter() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world->stepCount();
    }

    std::vector<Pose> currentPoses() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return poses(*world);
    }

    Vector2 positionOf(std::size_t body) {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world->bodies()[body]->position;
    }

    std::optional<Vector2> held() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world->grabbedPoint();
    }

    // What the window shows: the whole picture below the tool bar.
    wxImage shownPicture() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        wxBitmap copy(frame->scenePicture().picture.GetWidth(), frame->scenePicture().picture.GetHeight(), 24);
        {
            wxMemoryDC dc(copy);
            dc.Blit(0, 0, copy.GetWidth(), copy.GetHeight(), &frame->scenePicture().pictureDC, 0, 0);
        }
        return copy.ConvertToImage();
    }

    // Pixels of a strong blue or red: the views' colours, which nothing of
    // the scene uses (lines may be smoothed into their neighbours).
    template <typename Test>
    static int pixelsWhere(const wxImage& image, Test test) {
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                count += test(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) ? 1 : 0;
            }
        }
        return count;
    }
    static int bluePixels(const wxImage& image) {
        return pixelsWhere(image, [](int r, int g, int b) { return b > 150 && b - g > 60 && b - r > 100; });
    }
    static int redPixels(const wxImage& image) {
        return pixelsWhere(image, [](int r, int g, int b) { return r > 150 && r - g > 100 && r - b > 100; });
    }

    // Pixels where two pictures of the same size differ.
    static int differingPixels(const wxImage& a, const wxImage& b) {
        int count = 0;
        for (int y = 0; y < a.GetHeight(); ++y) {
            for (int x = 0; x < a.GetWidth(); ++x) {
                count += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                                 a.GetBlue(x, y) != b.GetBlue(x, y)
                             ? 1
                             : 0;
            }
        }
        return count;
    }

    std::unique_ptr<OrbilonWorld> world;
    OrbilonSceneView view;
    ZelkanMainFrame* frame;
};

TEST_F(SceneFrameTest, ResetBringsBackTheStartAfterADragIntoAWallAndDuringADrag) {
    const std::vector<Pose> startPoses = poses(*makeWorld());
    start();
    ASSERT_EQ(currentPoses(), startPoses);
    frame->simulationThread.setFramesPerSecond(60);

    // Disc 1 pulled hard against the right wall.
    step(20);
    mouse(wxEVT_LEFT_DOWN, 5.0, 3.0, true);
    mouse(wxEVT_MOTION, 6.8, 3.0, true);
    step(60);
    mouse(wxEVT_LEFT_UP, 6.8, 3.0, false);
    step(5);
    ASSERT_GT(positionOf(disc1).x, 5.5);
    ASSERT_NE(currentPoses(), startPoses);

    command(114);
    EXPECT_EQ(counter(), 0u);
    EXPECT_EQ(currentPoses(), startPoses);
    ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 0"; }));
    // The speed and frame rate stay as chosen.
    EXPECT_TRUE(frame->simulationThread.stepByStep);
    EXPECT_EQ(frame->simulationThread.framePeriod, 16);

    // Disc 5 held while the scene is reset: nothing is held afterwards, and
    // the rest of the drag moves nothing.
    mouse(wxEVT_LEFT_DOWN, 4.7, 2.5, true);
    mouse(wxEVT_MOTION, 3.5, 2.5, true);
    step(20);
    ASSERT_TRUE(held().has_value());
    ASSERT_NE(currentPoses(), startPoses);
    command(114);
    EXPECT_EQ(counter(), 0u);
    EXPECT_EQ(currentPoses(), startPoses);
    EXPECT_FALSE(held().has_value());
    mouse(wxEVT_MOTION, 3.0, 2.5, true);
    step(5);
    mouse(wxEVT_LEFT_UP, 3.0, 2.5, false);
    EXPECT_EQ(positionOf(disc5), startPoses[disc5].position);
}

TEST_F(SceneFrameTest, ResetWithTheSameSeedReplaysTheRunBitForBit) {
    start();
    step(300);
    const std::vector<Pose> first = currentPoses();
    command(114);
    step(300);
    EXPECT_EQ(currentPoses(), first);
}

// A disc held far beyond a wall is pulled through it; once let go, the
// wall pushes it back into the box.
TEST_F(SceneFrameTest, ADiscDraggedThroughAWallComesBackWhenLetGo) {
    start();
    const double radius = 0.1;
    const double beyond = 6.0 + 3.3;
    mouse(wxEVT_LEFT_DOWN, 5.0, 3.0, true);
    mouse(wxEVT_MOTION, beyond, 3.0, true);
    step(100);
    mouse(wxEVT_LEFT_UP, beyond, 3.0, false);
    EXPECT_FALSE(held().has_value());
    int after = 0;
    while (after < 200 && positionOf(disc1).x > 6.0 - radius + contactTolerance) {
        step(1);
        ++after;
    }
    const Vector2 at = positionOf(disc1);
    EXPECT_LE(at.x, 6.0 - radius + contactTolerance) << "still outside after " << after << " steps";
    EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y));
}

TEST_F(SceneFrameTest, TheHeldBodyIsJoinedToThePointerByALine) {
    start();
    waitForRedraw();
    EXPECT_EQ(bluePixels(shownPicture()), 0);
    mouse(wxEVT_LEFT_DOWN, 4.7, 2.5, true);
    mouse(wxEVT_MOTION, 3.0, 1.0, true);
    waitForRedraw();
    // About 200 pixels from the disc to the pointer.
    EXPECT_GT(bluePixels(shownPicture()), 100);
    mouse(wxEVT_LEFT_UP, 3.0, 1.0, false);
    waitForRedraw();
    EXPECT_EQ(bluePixels(shownPicture()), 0);
}

TEST_F(SceneFrameTest, ContactsShowTheirForcesOnlyWhenAskedFor) {
    start();
    // Disc 1 pressed against the right wall: a contact with a force.
    mouse(wxEVT_LEFT_DOWN, 5.0, 3.0, true);
    mouse(wxEVT_MOTION, 6.5, 3.0, true);
    step(40);
    bool pressing = false;
    Vector2 wall;
    {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        for (const World::ContactView& contact : world->contactViews()) {
            if (contact.force > 0.0 && contact.normal.x < -0.99) {
                pressing = true;
                wall = contact.point;
            }
        }
    }
    ASSERT_TRUE(pressing);
    // Still pressing: the force arrow in red, the normal in blue beside
    // the blue drag line.
    waitForRedraw();
    const wxImage without = shownPicture();
    EXPECT_EQ(redPixels(without), 0);
    command(116, true);
    EXPECT_TRUE(frame->showsContacts());
    waitForRedraw();
    const wxImage shown = shownPicture();
    EXPECT_GT(redPixels(shown), 5);
    // Let go, the disc still touches the wall: the normal is a short blue
    // stroke from the wall into the disc (where the drag line was).
    mouse(wxEVT_LEFT_UP, 6.5, 3.0, false);
    waitForRedraw();
    const wxRect normal(pixelOf(wall.x, wall.y).x - 12, pixelOf(wall.x, wall.y).y - 3, 12, 7);
    EXPECT_GT(bluePixels(shownPicture().GetSubImage(normal)), 5);
    command(116, false);
    waitForRedraw();
    const wxImage off = shownPicture();
    EXPECT_EQ(redPixels(off), 0);
    EXPECT_EQ(bluePixels(off.GetSubImage(normal)), 0);
}

TEST_F(SceneFrameTest, TheSensesPanelShowsTheAgentsInputsAndOutputs) {
    start();
    step(60);
    command(117, true);
    ASSERT_TRUE(pumpUntil([&] { return frame->GetClientSize() == wxSize(600 + SensesPanel::width, 405); }));
    // The world's picture keeps its place and size beside the panel.
    EXPECT_EQ(frame->pictureLayout().width, 600);
    EXPECT_EQ(frame->pictureLayout().left, 0);
    waitForRedraw();
    std::vector<float> inputs;
    std::vector<float> outputs;
    {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        inputs.assign(world->agent().sensed(), world->agent().sensed() + Agent::inputCount);
        outputs = world->agent().decisionMaker().outputs;
    }
    ASSERT_EQ(inputs.size(), 35u);
    ASSERT_EQ(outputs.size(), 5u);
    const wxImage shown = shownPicture();
    const wxRect area(shown.GetWidth() - SensesPanel::width, 0, SensesPanel::width, shown.GetHeight());
    int nonZero = 0;
    std::size_t bars = 0;
    const SensesPanel panel(area, 0);
    const auto& rows = panel.rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t i = 0; i < rows[row].count; ++i, ++bars) {
            const bool output = rows[row].source == SensesPanel::Source::outputs;
            const float value = (output ? outputs : inputs)[rows[row].first + i];
            const wxRect slot = panel.barSlot(row, i);
            // The filled part is coloured, the rest of the slot white.
            int filled = 0;
            const int x = slot.x + slot.width / 2;
            for (int y = slot.y; y < slot.y + slot.height; ++y) {
                const bool white = shown.GetRed(x, y) == 255 && shown.GetGreen(x, y) == 255 &&
                                   shown.GetBlue(x, y) == 255;
                filled += white ? 0 : 1;
            }
            SCOPED_TRACE(testing::Message() << rows[row].label << " " << i << ": " << value);
            EXPECT_EQ(filled, SensesPanel::barHeight(slot, value));
            nonZero += filled > 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(bars, 40u);
    // Eyes that see and commands that act: the panel has something to show.
    EXPECT_GE(nonZero, 10);

    command(117, false);
    ASSERT_TRUE(pumpUntil([&] { return frame->GetClientSize() == wxSize(600, 405); }));
}

// In a small window the panel narrows: the picture keeps three fifths of
// the width and every row of the panel is drawn in the rest. Turned off, the
// window gives back the width it took for the panel.
TEST_F(SceneFrameTest, InASmallWindowTheSensesPanelNarrowsBesideThePicture) {
    start();
    command(117, true);
    ASSERT_TRUE(pumpUntil([&] { return frame->GetClientSize() == wxSize(600 + SensesPanel::width, 405); }));
    const auto sized = [&](int width, int height) {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return frame->GetClientSize() == wxSize(width, height) &&
               frame->scenePicture().picture.GetSize() == wxSize(width, height);
    };
    frame->SetClientSize(400, 205);
    ASSERT_TRUE(pumpUntil([&] { return sized(400, 205); }));
    const int panel = SensesPanel::widthIn(400);
    EXPECT_EQ(panel, 160);
    EXPECT_EQ(frame->pictureLayout().width, 240);
    EXPECT_LE(frame->pictureLayout().left + frame->pictureLayout().width, 400 - panel);
    waitForRedraw();
    const wxImage shown = shownPicture();
    const wxRect area(400 - panel, 0, panel, 205);
    // The bottom edge of each row's last slot is drawn: darker than the
    // panel's background.
    const SensesPanel narrowed(area, 0);
    for (std::size_t row = 0; row < narrowed.rows().size(); ++row) {
        ASSERT_TRUE(narrowed.rowShown(row)) << row;
        const wxRect last = narrowed.barSlot(row, narrowed.rows()[row].count - 1);
        ASSERT_TRUE(area.Contains(last)) << row;
        const int x = last.x + last.width / 2;
        const int y = last.y + last.height;
        EXPECT_LT(shown.GetGreen(x, y), 240) << row;
    }

    frame->SetClientSize(560, 305);
    ASSERT_TRUE(pumpUntil([&] { return sized(560, 305); }));
    command(117, false);
    ASSERT_TRUE(pumpUntil([&] { return frame->GetClientSize() == wxSize(560 - SensesPanel::width, 305); }));
}

// The eyes' rays end beyond the walls; around the box only the margin shows.
TEST_F(SceneFrameTest, NothingOfTheWorldIsDrawnOutsideTheBox) {
    start();
    frame->SetClientSize(1100, 705);
    ASSERT_TRUE(pumpUntil([&] { return frame->pictureLayout().left > 0; }));
    int outside = 0;
    int eyeLines = 0;
    for (int round = 0; round < 8; ++round) {
        step(25);
        waitForRedraw();
        const wxImage shown = shownPicture();
        const PictureLayout box = frame->pictureLayout();
        const wxRect inside(box.left, box.top, box.width, box.height);
        for (int y = 0; y < shown.GetHeight(); ++y) {
            for (int x = 0; x < shown.GetWidth(); ++x) {
                const bool grey =
                    shown.GetRed(x, y) == 224 && shown.GetGreen(x, y) == 224 && shown.GetBlue(x, y) == 224;
                outside += !inside.Contains(x, y) && !grey ? 1 : 0;
            }
        }
        // Orange of the rays, to be sure there were some to cut.
        eyeLines += pixelsWhere(shown, [](int r, int g, int b) { return r > 200 && g > 100 && g < 220 && b < 120; });
    }
    EXPECT_GT(eyeLines, 0);
    EXPECT_EQ(outside, 0);
}

// At the size it opens with and with no view on, the window shows the world
// exactly as a plain pass draws it: cleared white, then the world's own
// drawing through a painter at 100 pixels per unit.
TEST_F(SceneFrameTest, WithNoViewTheDefaultPictureIsThePlainDrawingOfTheWorld) {
    start();
    const PictureLayout box = frame->pictureLayout();
    ASSERT_EQ(box.width, 600);
    ASSERT_EQ(box.height, 400);
    DcPainter plain(0, 400, 100.0f, nullptr);
    const auto touching = [&] {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return !world->contactViews().empty();
    };
    int differing = 0;
    // Early steps, then the first with a contact, which a view could show.
    for (int round = 0; round < 3; ++round) {
        if (round == 1) step(40);
        if (round == 2) {
            for (int i = 0; i < 5000 && !touching(); ++i) step(1);
            ASSERT_TRUE(touching());
        }
        waitForRedraw();
        const wxImage shown = shownPicture().GetSubImage(wxRect(box.left, box.top, 600, 400));
        wxBitmap expected(600, 400, wxBITMAP_SCREEN_DEPTH);
        {
            wxMemoryDC dc(expected);
            dc.SetBackground(*wxWHITE_BRUSH);
            SimulationLockGuard lock(frame->simulationThread.simulationLock);
            // Twice, so that pen and brush carry over from a pass before, as
            // from one frame to the next.
            for (int pass = 0; pass < 2; ++pass) {
                dc.Clear();
                plain.setDC(&dc);
                world->draw(plain);
            }
        }
        differing += differingPixels(shown, expected.ConvertToImage());
    }
    EXPECT_EQ(differing, 0);
}

// The time beside the counter is that of the step shown, at once and also
// right after a reset (it once lagged a second behind, and kept the time of
// the world before the reset).
TEST_F(SceneFrameTest, TheTimeShownIsThatOfTheStepShown) {
    start();
    step(148);
    ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 148"; }));
    EXPECT_EQ(statusText(2), "Paused  t = 2.96 s");
    step(150);
    command(114);
    step(16);
    ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 16"; }));
    EXPECT_EQ(statusText(2), "Paused  t = 0.32 s");
}

class TemporaryFolder {
public:
    TemporaryFolder() {
        char pattern[] = "/tmp/orbilon-export-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TemporaryFolder() { wxFileName::Rmdir(path, wxPATH_RMDIR_RECURSIVE); }
    wxString file(const char* name) const { return path + "/" + name; }

private:
    wxString path;
};

std::string contents(const wxString& path) {
    std::ifstream file(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST_F(SceneFrameTest, SavesThePictureAsPngAndSvgAtItsCurrentSize) {
    start();
    step(30);
    frame->SetClientSize(900, 705);
    ASSERT_TRUE(pumpUntil([&] { return frame->pictureLayout().width == 900; }));
    waitForRedraw();
    TemporaryFolder folder;

    ASSERT_TRUE(frame->savePicture(folder.file("scene.png")));
    EXPECT_EQ(statusText(1), "Saved scene.png");
    wxImage saved;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(saved.LoadFile(folder.file("scene.png"), wxBITMAP_TYPE_PNG));
    const PictureLayout layout = frame->pictureLayout();
    ASSERT_EQ(saved.GetSize(), wxSize(layout.width, layout.height));
    // Pixel for pixel what the window shows of the box.
    const wxImage shown =
        shownPicture().GetSubImage(wxRect(layout.left, layout.top, layout.width, layout.height));
    EXPECT_EQ(differingPixels(saved, shown), 0);

    ASSERT_TRUE(frame->savePicture(folder.file("scene.svg")));
    EXPECT_EQ(statusText(1), "Saved scene.svg");
    const std::string svg = contents(folder.file("scene.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("<ellipse"), std::string::npos);
    EXPECT_NE(svg.rfind("</svg>"), std::string::npos);

    // Only the two formats.
    EXPECT_FALSE(frame->savePicture(folder.file("scene.bmp")));
    EXPECT_EQ(statusText(1), "scene.bmp not saved");
    EXPECT_TRUE(frame->statusReadouts().tip(1).StartsWith("scene.bmp not saved: "));
}

TEST_F(SceneFrameTest, AFailedSaveLeavesTheOldFileAsItWas) {
    start();
    TemporaryFolder folder;
    ASSERT_TRUE(frame->savePicture(folder.file("scene.png")));
    const std::string before = contents(folder.file("scene.png"));
    ASSERT_GT(before.size(), 100u);
    step(40);
    waitForRedraw();
    // Something in the way of the new file: a folder where it is written.
    const wxString partial = folder.file("scene.png") + wxString::Format(".partial-%lu", wxGetProcessId());
    ASSERT_TRUE(wxMkdir(partial));
    EXPECT_FALSE(frame->savePicture(folder.file("scene.png")));
    EXPECT_EQ(statusText(1), "scene.png not saved");
    EXPECT_TRUE(frame->statusReadouts().tip(1).StartsWith("scene.png not saved: ")) << frame->statusReadouts().tip(1);
    EXPECT_EQ(contents(folder.file("scene.png")), before);
    EXPECT_FALSE(frame->savePicture(folder.file("missing/scene.svg")));
    EXPECT_FALSE(wxFileExists(folder.file("missing/scene.svg")));
}

}  // namespace

}  // namespace orbilon
