/*
 * Sends menu commands to the program's main window and checks what a capture leaves in the status
 * bar, in capture.wmf and on the clipboard. A test first calls start(), which shows the window and
 * sets the simulation going, then command(), whose handlers have run by the time it returns, so
 * the results can be read at once. The simulation goes on beside the test, so the step count and
 * the picture are read under its lock. Tests that check that the world goes on after a capture
 * leave step by step mode off.
 */
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <uemf.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statusbr.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <orbilon/app/ZelkanMainFrame.h>
#include "app/capture/CaptureTestSupport.h"
#include "app/capture/EmfFileReader.h"
#include "app/capture/EmfPlayback.h"
#include "app/capture/ReadOnlyDirectory.h"
#include "app/capture/SceneWorld.h"
#include "app/capture/TemporaryDirectory.h"

namespace orbilon {

namespace {

using Kind = EmfPlayback::Kind;
using ::testing::HasSubstr;

// Must stay equal to the ids the window's menu handlers are bound to, or the events sent by
// command() find no handler.
constexpr int captureCommand = 113;
constexpr int stepByStepCommand = 101;

// Runs the event loop for at least this long, so that painting can proceed; the last round may
// overrun. The short sleep keeps the wait from using a whole processor.
void pumpEvents(long milliseconds) {
    wxStopWatch watch;
    while (watch.Time() < milliseconds) {
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
}

// The program's window on a scene world, working in a fresh directory.
class CaptureCommand : public ::testing::Test {
protected:
    CaptureCommand() : directory(true), frame(new ZelkanMainFrame("Orbilon", &world, 600, 400, 100)) {}
    // The window was given a pointer to the world, so it goes in this body, before the members are
    // destroyed. A plain delete acts at once, where Destroy() would wait for idle time.
    ~CaptureCommand() override { delete frame; }

    // The mode is sent before the simulation starts, so that it is in force from the first step.
    // The 150 ms of events at the end let the window appear and paint before a test captures.
    void start(bool stepByStep) {
        if (stepByStep) {
            command(stepByStepCommand);
        }
        // Out of the way of other tests that read their windows off the screen.
        frame->Move(660, 520);
        frame->Show();
        frame->startSimulation();
        pumpEvents(150);
    }

    void command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
    }

    std::uint32_t steps() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return world.stepCount();
    }

    wxString captureStatus() const { return frame->GetStatusBar()->GetStatusText(1); }
    // The whole story, where the field has room for the outcome only.
    wxString captureTip() const { return frame->statusReadouts().tip(1); }

    std::vector<char> captureFile() const { return readFileBytes(directory.file("capture.wmf")); }

    // Order matters: members are built from the top, and the window needs a world that is already
    // built.
    TemporaryDirectory directory;
    SceneWorld world;
    ZelkanMainFrame* frame;
};

TEST_F(CaptureCommand, WritesTheSceneAsAMetafileAndSaysSo) {
    start(true);
    command(captureCommand);
    EXPECT_EQ(captureStatus(), "Saved capture.wmf");

    const EmfFileReader file(captureFile());
    ASSERT_EQ(file.framingProblem(), "");
    ASSERT_FALSE(file.records().empty());
    EXPECT_EQ(file.records().front().type, static_cast<std::uint32_t>(U_EMR_HEADER));
    EXPECT_EQ(file.records().back().type, static_cast<std::uint32_t>(U_EMR_EOF));
    const U_EMRHEADER header = file.as<U_EMRHEADER>(file.records().front());
    // Bounds are inclusive: 600 by 400 pixels end at column 599 and row 399.
    EXPECT_EQ(header.rclBounds.right, 599);
    EXPECT_EQ(header.rclBounds.bottom, 399);

    const EmfPlayback playback(file);
    EXPECT_EQ(playback.problem(), "");
    EXPECT_EQ(playback.count(Kind::ellipse), static_cast<std::size_t>(SceneWorld::discs));
    EXPECT_EQ(playback.count(Kind::polygon), 1u);
    EXPECT_EQ(playback.count(Kind::line), static_cast<std::size_t>(SceneWorld::arrowLines + SceneWorld::eyeRays));
    EXPECT_EQ(playback.count(Kind::rectangle), 1u) << "the cleared background";
    for (const EmfPlayback::Shape& shape : playback.shapes()) {
        if (shape.kind == Kind::polygon) {
            // Twelve points of two coordinates each. Colours read as 0xRRGGBB, so 0x0000FF is
            // blue.
            EXPECT_EQ(shape.coordinates.size(), 24u);
            EXPECT_TRUE(shape.oddEvenFill);
            EXPECT_EQ(shape.brush, std::optional<std::uint32_t>(0x0000FF));
        }
    }
}

TEST_F(CaptureCommand, ConvertedMetafileMatchesTheWindowsPicture) {
    start(true);
    command(captureCommand);
    ASSERT_EQ(captureStatus(), "Saved capture.wmf");
    const CommandResult converted = runShell("emf2svg-conv -i capture.wmf -o capture.svg");
    ASSERT_EQ(converted.exitStatus, 0) << converted.output;
    // Size and background are forced because the comparison returns 1.0 for pictures of unequal
    // size and takes near-white as paper.
    const CommandResult rasterised = runShell("rsvg-convert -w 600 -h 400 -b white -o capture.png capture.svg");
    ASSERT_EQ(rasterised.exitStatus, 0) << rasterised.output;
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxImage fromMetafile;
    ASSERT_TRUE(fromMetafile.LoadFile(directory.file("capture.png"), wxBITMAP_TYPE_PNG));
    wxImage window;
    {
        // ConvertToImage copies the pixels, so the lock is needed for this step only and not for
        // the slow comparison.
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        window = frame->scenePicture().picture.ConvertToImage();
    }
    // The world's picture, without the margin below it.
    window = window.GetSubImage(wxRect(0, 0, 600, 400));
    EXPECT_LT(unmatchedInkFraction(fromMetafile, window, 2), 0.015);
}

TEST_F(CaptureCommand, ClipboardHoldsTheFileAndAnImage) {
    start(true);
    command(captureCommand);
    ASSERT_EQ(captureStatus(), "Saved capture.wmf");
    // The clipboard data comes from this process, so xclip must run while events are dispatched;
    // with runShell both sides would wait for each other.
    const CommandResult targets = runServingEvents({"xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"});
    ASSERT_EQ(targets.exitStatus, 0) << targets.output;
    EXPECT_THAT(targets.output, HasSubstr("image/emf"));
    EXPECT_THAT(targets.output, HasSubstr("image/png"));
    const CommandResult emf = runServingEvents({"xclip", "-selection", "clipboard", "-t", "image/emf", "-o"});
    ASSERT_EQ(emf.exitStatus, 0);
    EXPECT_EQ(std::vector<char>(emf.output.begin(), emf.output.end()), captureFile());
}

TEST_F(CaptureCommand, SecondCaptureOverwritesWhileTheWorldKeepsStepping) {
    start(false);
    command(captureCommand);
    ASSERT_EQ(captureStatus(), "Saved capture.wmf");
    const std::vector<char> first = captureFile();
    const std::uint32_t stepsAtFirst = steps();
    pumpEvents(300);
    command(captureCommand);
    EXPECT_EQ(captureStatus(), "Saved capture.wmf");
    const std::vector<char> second = captureFile();
    EXPECT_GT(steps(), stepsAtFirst);
    EXPECT_NE(second, first) << "the moving disc has moved";
    EXPECT_EQ(EmfFileReader(second).framingProblem(), "");
    pumpEvents(200);
    // At least six steps since the first capture, over 500 ms of waiting: the captures must not
    // hold up the simulation.
    EXPECT_GT(steps(), stepsAtFirst + 5);
}

TEST_F(CaptureCommand, CaptureThatCannotReplaceTheFileSaysWhyAndTheWorldGoesOn) {
    // A directory of the same name cannot be replaced by a file, so the save fails with EISDIR
    // whatever rights the test runs with.
    std::filesystem::create_directory(directory.file("capture.wmf"));
    start(false);
    command(captureCommand);
    EXPECT_EQ(captureStatus(), "capture.wmf not saved");
    EXPECT_EQ(captureTip(), "Could not save capture.wmf: " + wxSysErrorMsgStr(EISDIR));
    EXPECT_TRUE(std::filesystem::is_directory(directory.file("capture.wmf")));
    // Counted after the failed save: a lock still held on that path would keep the world from
    // stepping.
    const std::uint32_t stepsAfter = steps();
    pumpEvents(200);
    EXPECT_GT(steps(), stepsAfter);
}

TEST_F(CaptureCommand, CaptureInReadOnlyDirectoryKeepsThePreviousFile) {
    // Written before the mount, since nothing can be written here afterwards.
    writeFileBytes(directory.file("capture.wmf"), "the previous capture");
    const ReadOnlyDirectory readOnly(directory.path());
    if (!readOnly.active()) {
        GTEST_SKIP() << "cannot make a read-only mount here";
    }
    // The working directory still refers to the directory under the mount.
    std::filesystem::current_path(directory.path());
    start(false);
    command(captureCommand);
    EXPECT_EQ(captureStatus(), "capture.wmf not saved");
    EXPECT_EQ(captureTip(), "Could not save capture.wmf: " + wxSysErrorMsgStr(EROFS));
    const std::vector<char> kept = captureFile();
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the previous capture");
    const std::uint32_t stepsAfter = steps();
    pumpEvents(200);
    EXPECT_GT(steps(), stepsAfter);
}

}  // namespace

}  // namespace orbilon
