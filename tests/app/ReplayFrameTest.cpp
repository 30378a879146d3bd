// Recording from the window and replaying in it: the replay shows at each
// recorded step the very picture the live run showed there, its timeline
// moves by the slider, the keys, Step and Reset, and it plays to its end;
// a recording stops cleanly when the scene is rebuilt or the window closes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statusbr.h>

#include "GuiWait.h"
#include "SessionFrame.h"
#include <orbilon/app/CommandId.h>
#include <orbilon/app/Replay.h>
#include <orbilon/app/ReplayControls.h>
#include <orbilon/app/SensesPanel.h>
#include <orbilon/app/StatusReadouts.h>
#include <orbilon/app/ZelkanMainFrame.h>
#include <orbilon/recording/Recorder.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RecordingReader.h>
#include <orbilon/recording/RunInfo.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>

namespace orbilon {

namespace {

const std::string ctrnnFile = ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt";

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A recording's path in a fresh folder, removed with what is in it.
class RecordingPath {
public:
    RecordingPath() {
        char pattern[] = "/tmp/orbilon-replay-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
        path = folder + "/run.h5";
    }
    ~RecordingPath() {
        std::remove(path.c_str());
        std::remove((path + ".partial").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
    std::string path;
};

wxImage pictureOf(ZelkanMainFrame& frame) {
    SimulationLockGuard lock(frame.simulationThread.simulationLock);
    const ScenePicture& picture = frame.scenePicture();
    wxBitmap copy(picture.picture.GetWidth(), picture.picture.GetHeight(), 24);
    {
        wxMemoryDC dc(copy);
        dc.Blit(0, 0, copy.GetWidth(), copy.GetHeight(), &frame.scenePicture().pictureDC, 0, 0);
    }
    return copy.ConvertToImage();
}

bool samePictures(const wxImage& a, const wxImage& b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

wxString statusOf(ZelkanMainFrame& frame, int field) { return frame.GetStatusBar()->GetStatusText(field); }

bool showsStep(ZelkanMainFrame& frame, std::uint64_t step) {
    return pumpUntil([&] { return statusOf(frame, 0) == wxString::Format("Step: %llu", static_cast<unsigned long long>(step)); });
}

void command(ZelkanMainFrame& frame, int id, bool checked = false) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(&frame);
    event.SetInt(checked ? 1 : 0);
    frame.ProcessWindowEvent(event);
}

void key(ZelkanMainFrame& frame, int code) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = code;
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
}

// The window of a replay, as the program makes it for --replay.
struct ReplayWindow {
    explicit ReplayWindow(const std::string& path) : replay(path) {
        frame = new ZelkanMainFrame("Orbilon", &replay, 600, 400, 100);
        frame->setSceneView(&replay);
        frame->setReplay(&replay);
        frame->pause();
        frame->Show();
        frame->startSimulation();
    }
    ~ReplayWindow() { delete frame; }

    std::uint64_t shownRow() { return frame->replayControls()->shownRow(); }

    Replay replay;
    ZelkanMainFrame* frame;
};

// Live: a recurrent network with its senses and the contacts shown.
struct LiveWindow {
    LiveWindow() : window({"--controller", ctrnnFile, "--seed", "3"}) {
        window.start();
        window.command(idShowSenses, true);
        window.command(idShowContacts, true);
    }
    SessionFrame window;
};

}  // namespace

TEST(ReplayFrame, TheReplayShowsAtEachStepThePictureTheLiveRunShowed) {
    const RecordingPath file;
    std::map<std::uint64_t, wxImage> live;
    std::uint64_t contactStep = 0;
    const std::uint64_t steps = 300;
    {
        LiveWindow run;
        SessionFrame& window = run.window;
        window.step(40);
        ASSERT_TRUE(window.waitForStepShown());
        ASSERT_TRUE(window.frame->startRecording(file.path));
        EXPECT_TRUE(exists(file.path + ".partial"));
        EXPECT_FALSE(exists(file.path));
        EXPECT_FALSE(window.frame->GetMenuBar()->IsEnabled(idRecord));
        EXPECT_TRUE(window.frame->GetMenuBar()->IsEnabled(idStopRecording));
        live[40] = pictureOf(*window.frame);
        for (std::uint64_t k = 41; k <= 40 + steps; ++k) {
            window.step(1);
            const bool touching = window.locked([&] { return !window.world->contactViews().empty(); });
            if (k == 41 || k == 41 + steps / 2 || k == 40 + steps || (touching && contactStep == 0)) {
                ASSERT_TRUE(showsStep(*window.frame, k));
                live[k] = pictureOf(*window.frame);
                if (touching && contactStep == 0) contactStep = k;
            }
        }
        // The file and the steps so far, while recording.
        ASSERT_TRUE(pumpUntil([&] {
            return window.frame->statusReadouts().tip(StatusReadouts::outcomeField) ==
                   "Recording " + file.path + ": 301 steps";
        })) << window.frame->statusReadouts().tip(StatusReadouts::outcomeField);
        ASSERT_TRUE(window.frame->stopRecording());
        EXPECT_EQ(window.frame->statusReadouts().tip(StatusReadouts::outcomeField),
                  "Recorded 301 steps to " + file.path);
        EXPECT_TRUE(window.frame->GetMenuBar()->IsEnabled(idRecord));
    }
    ASSERT_TRUE(exists(file.path));
    EXPECT_FALSE(exists(file.path + ".partial"));
    // Some contact was recorded and is compared, the senses panel is in the
    // pictures, and the run moved between them.
    EXPECT_NE(contactStep, 0u);
    EXPECT_EQ(live[40].GetWidth(), 600 + SensesPanel::width);
    EXPECT_FALSE(samePictures(live[41], live[40 + steps]));

    ReplayWindow replay(file.path);
    ASSERT_EQ(replay.replay.rowCount(), steps + 1);
    command(*replay.frame, idShowSenses, true);
    command(*replay.frame, idShowContacts, true);
    for (const auto& [step, picture] : live) {
        SCOPED_TRACE(step);
        replay.frame->replayControls()->seek(step - 40);
        ASSERT_TRUE(showsStep(*replay.frame, step));
        // The live picture exactly, once the replay's redraw has it.
        EXPECT_TRUE(pumpUntil([&] { return samePictures(pictureOf(*replay.frame), picture); }));
        EXPECT_EQ(replay.frame->replayControls()->slider()->GetValue(), static_cast<int>(step - 40));
    }
}

TEST(ReplayFrame, TheTimelineMovesByTheSliderTheKeysStepAndResetAndPlaysToTheEnd) {
    const RecordingPath file;
    {
        LiveWindow run;
        ASSERT_TRUE(run.window.frame->startRecording(file.path));
        run.window.step(60);
        ASSERT_TRUE(run.window.frame->stopRecording());
    }
    ReplayWindow window(file.path);
    ZelkanMainFrame& frame = *window.frame;
    ASSERT_TRUE(showsStep(frame, 0));
    EXPECT_TRUE(frame.GetMenuBar()->IsChecked(idStepByStep));
    wxSlider* slider = frame.replayControls()->slider();
    EXPECT_EQ(slider->GetMax(), 60);

    // The slider, as the user drags it.
    slider->SetValue(37);
    wxCommandEvent moved(wxEVT_SLIDER, slider->GetId());
    moved.SetInt(37);
    moved.SetEventObject(slider);
    slider->ProcessWindowEvent(moved);
    EXPECT_TRUE(showsStep(frame, 37));
    // Back and on by the keys, and on by the Step tool.
    struct Move {
        int key;
        std::uint64_t row;
    };
    for (const Move& m : {Move{WXK_LEFT, 36}, Move{WXK_LEFT, 35}, Move{WXK_RIGHT, 36}, Move{0, 37}}) {
        if (m.key != 0) {
            key(frame, m.key);
        } else {
            command(frame, idStep);
        }
        EXPECT_EQ(window.shownRow(), m.row);
        EXPECT_TRUE(showsStep(frame, m.row));
        EXPECT_EQ(slider->GetValue(), static_cast<int>(m.row));
    }
    // Left stops at the first step, Right at the last.
    frame.replayControls()->seek(0);
    key(frame, WXK_LEFT);
    EXPECT_EQ(window.shownRow(), 0u);
    frame.replayControls()->seek(60);
    key(frame, WXK_RIGHT);
    EXPECT_EQ(window.shownRow(), 60u);

    // Space plays from the start at the chosen speed, to the end, and stops there.
    frame.replayControls()->seek(10);
    command(frame, idMaximumSpeed);
    command(frame, idStepByStep);
    key(frame, WXK_SPACE);
    EXPECT_FALSE(frame.GetMenuBar()->IsChecked(idStepByStep));
    ASSERT_TRUE(pumpUntil([&] { return frame.statusReadouts().tip(StatusReadouts::outcomeField) == "end of the recording"; },
                          60000));
    EXPECT_TRUE(frame.GetMenuBar()->IsChecked(idStepByStep));
    EXPECT_EQ(window.shownRow(), 60u);
    EXPECT_TRUE(showsStep(frame, 60));
    // Reset: the first step again, and it plays on at the speed it had.
    command(frame, idReset);
    EXPECT_EQ(window.shownRow(), 0u);
    EXPECT_TRUE(frame.GetMenuBar()->IsChecked(idMaximumSpeed));
    ASSERT_TRUE(pumpUntil([&] { return window.shownRow() == 60u; }, 60000));
    // Nothing of the scene's own is offered.
    for (int id : {idOpenScene, idOpenController, idRecord, idStopRecording, idLesionEyes})
        EXPECT_FALSE(frame.GetMenuBar()->IsEnabled(id)) << id;
}

// What a killed run leaves, PATH.partial, replays up to its last flush; the
// status bar says that its writer did not close it. The run records in a
// child process, which is killed once something of it reached the file.
TEST(ReplayFrame, WhatAKilledRunLeftReplaysUpToItsLastFlush) {
    const RecordingPath file;
    const std::string partial = file.path + ".partial";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OrbilonWorld world(std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, 3));
        RunInfo info;
        std::ostringstream scene;
        OrbilonWorld::scene().write(scene);
        info.scene = scene.str();
        info.controllers = {RunInfo::randomWalk(3)};
        info.lesions = {""};
        Recorder recorder(file.path, world, info);
        for (;;) {
            world.step();
            recorder.record();
        }
    }
    std::unique_ptr<Replay> replay;
    const bool opened = pumpUntil([&] {
        try {
            replay = std::make_unique<Replay>(partial);
        } catch (const RecordingError&) {
            return false;  // nothing flushed yet
        }
        return true;
    });
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(opened);
    replay.reset();

    ReplayWindow window(partial);
    EXPECT_FALSE(window.replay.complete());
    EXPECT_GE(window.replay.rowCount(), 1u);
    EXPECT_FALSE(exists(file.path));
    ASSERT_TRUE(pumpUntil([&] {
        return window.frame->statusReadouts().tip(StatusReadouts::outcomeField).Contains("did not close it");
    })) << window.frame->statusReadouts().tip(StatusReadouts::outcomeField);
    // It plays to what it holds.
    command(*window.frame, idMaximumSpeed);
    EXPECT_TRUE(pumpUntil([&] { return window.shownRow() + 1 == window.replay.rowCount(); }, 60000));
}

TEST(ReplayFrame, ARecordingStopsCleanlyAtAResetAndWhenTheWindowCloses) {
    const RecordingPath reset;
    const RecordingPath closed;
    {
        LiveWindow run;
        SessionFrame& window = run.window;
        ASSERT_TRUE(window.frame->startRecording(reset.path));
        window.step(5);
        window.command(idReset);
        EXPECT_FALSE(window.frame->recording());
        EXPECT_EQ(window.frame->statusReadouts().tip(StatusReadouts::outcomeField),
                  "Recorded 6 steps to " + reset.path);
        ASSERT_TRUE(window.frame->startRecording(closed.path));
        window.step(9);
    }
    for (const auto& [path, rows] : {std::make_pair(reset.path, 6u), std::make_pair(closed.path, 10u)}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(exists(path + ".partial"));
        const RecordingReader reader(path);
        EXPECT_TRUE(reader.complete());
        EXPECT_EQ(reader.stepCount(), rows);
    }
}

// A task's episode keeps the episode's seed, which may lie past a walk's 32
// bits (a study's report set starts at 2^32).
TEST(ReplayFrame, ATaskEpisodeRecordsItsTaskAndSeed) {
    const RecordingPath file;
    {
        SessionFrame window({"--task", "discriminate", "--seed", "4294967301", "--controller", ctrnnFile});
        window.start();
        ASSERT_TRUE(window.frame->startRecording(file.path));
        window.step(3);
    }
    const RecordingReader reader(file.path);
    EXPECT_EQ(reader.info().task, "discriminate");
    EXPECT_EQ(reader.info().seed, 4294967301u);
}

TEST(ReplayFrame, ARecordingThatCannotBeWrittenIsToldAndLeavesTheOldFile) {
    const RecordingPath file;
    {
        std::ofstream old(file.path);
        old << "an old file";
    }
    LiveWindow run;
    SessionFrame& window = run.window;
    // Into a folder that is not there: refused at once.
    EXPECT_FALSE(window.frame->startRecording(file.folder + "/missing/run.h5"));
    EXPECT_FALSE(window.frame->recording());
    const wxString told = window.frame->statusReadouts().tip(StatusReadouts::outcomeField);
    EXPECT_TRUE(told.StartsWith("Not recording: " + file.folder + "/missing/run.h5")) << told;
    EXPECT_TRUE(told.Contains("No such file or directory")) << told;
    // Over an old file: it stays as it was until the recording stops.
    ASSERT_TRUE(window.frame->startRecording(file.path));
    window.step(3);
    EXPECT_EQ(contents(file.path), "an old file");
    ASSERT_TRUE(window.frame->stopRecording());
    EXPECT_EQ(RecordingReader(file.path).stepCount(), 4u);
}

// Files of this process may grow no further than `bytes` while it lives; a
// write beyond fails (EFBIG) instead of ending the process: a full disc.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

TEST(ReplayFrame, ARecordingThatFailsOnTheWayIsStoppedAndTold) {
    const RecordingPath file;
    {
        std::ofstream old(file.path);
        old << "an old file";
    }
    LiveWindow run;
    SessionFrame& window = run.window;
    {
        const FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(window.frame->startRecording(file.path));
        // Steps until what they fill no longer fits, and the window tells.
        ASSERT_TRUE(pumpUntil(
            [&] {
                window.step(50);
                return !window.frame->recording();
            },
            60000));
    }
    const wxString told = window.frame->statusReadouts().tip(StatusReadouts::outcomeField);
    EXPECT_TRUE(told.StartsWith("Recording failed: ")) << told;
    EXPECT_TRUE(told.Contains(file.path)) << told;
    EXPECT_TRUE(window.frame->GetMenuBar()->IsEnabled(idRecord));
    EXPECT_FALSE(window.frame->GetMenuBar()->IsEnabled(idStopRecording));
    EXPECT_EQ(contents(file.path), "an old file");
}

TEST(ReplayFrame, AFileThatIsNoRecordingIsRefusedWithWhatIsWrong) {
    const RecordingPath file;
    {
        LiveWindow run;
        ASSERT_TRUE(run.window.frame->startRecording(file.path));
        run.window.step(3);
        ASSERT_TRUE(run.window.frame->stopRecording());
    }
    const std::string whole = contents(file.path);
    const TextFile text("box 6 4\n");
    const TextFile truncated(whole.substr(0, whole.size() / 2), ".h5");
    struct Case {
        std::string path;
        std::string says;
    };
    const Case cases[] = {
        {"/nonexistent/run.h5", "/nonexistent/run.h5: cannot be opened"},
        {text.path, text.path + ": not a recording"},
        {truncated.path, truncated.path + ": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            Replay replay(c.path);
            ADD_FAILURE() << "opened";
        } catch (const RecordingError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << e.what();
        }
        CommandLine line;
        const char* argv[] = {"orbilon", "--replay", c.path.c_str()};
        EXPECT_EQ(line.parse(3, argv), CommandLine::Outcome::error);
        EXPECT_EQ(line.error().rfind("--replay: " + c.says, 0), 0u) << line.error();
    }
    CommandLine line;
    const char* argv[] = {"orbilon", "--replay", file.path.c_str(), "--seed", "3"};
    EXPECT_EQ(line.parse(5, argv), CommandLine::Outcome::error);
    EXPECT_EQ(line.error(), "--replay shows a recorded run as it was: it takes no --seed");
}

TEST(ReplayFrame, LesionsReadBackAsTheyWereWritten) {
    const Lesion none;
    const Lesion both = Lesion::parse("left-eye,30,32", "3,5=0.5");
    for (const Lesion& lesion : {none, both, Lesion::parse("eyes", ""), Lesion::parse("", "0=1")}) {
        SCOPED_TRACE(lesion.describe());
        EXPECT_EQ(Replay::lesionFromText(lesion.describe()), lesion);
    }
    EXPECT_EQ(Replay::lesionFromText(""), none);
    EXPECT_EQ(Replay::lesionFromText("inputs x-y"), none);
}

}  // namespace orbilon
