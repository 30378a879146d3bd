/*
 * Drives the recorder from a live run or a hand-built step and judges it by the file read back,
 * the exceptions thrown and the allocations counted. The usual order is to make the run, construct
 * the recorder on its world, step, record, and close by call or destructor before opening the
 * final path. Until that close the data is under the `.partial` name, which is why some tests read
 * that file instead. The full disc is played out in a forked child, so that its size limit does
 * not touch the other tests.
 */
#include <orbilon/recording/Recorder.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orbilon/model/DiscBody.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RecordingReader.h>
#include "recording/LiveRun.h"
#include "recording/ScratchFolder.h"
#include "recording/StepMatchers.h"
#include "support/AllocationCounter.h"

namespace orbilon {
namespace {

using namespace std::chrono_literals;

// `contacts` is both the option given to the recorder and the expectation that some step shows a
// contact; `rewarded` chooses between a number for each step and Recorder::noReward.
struct RoundTripCase {
    const char* name;
    std::function<LiveRun()> make;
    bool contacts;
    bool rewarded;
};

class RecorderRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Recorded every step and read back, the run is the live one to the bit.
TEST_P(RecorderRoundTrip, ReadsBackEveryValueOfTheLiveRun) {
    const RoundTripCase& c = GetParam();
    ScratchFolder folder;
    const std::string path = folder.file("run.h5");
    LiveRun run = c.make();
    std::vector<RecordedStep> live;
    {
        Recorder recorder(path, *run.world, run.info, everyStep(c.contacts));
        for (int i = 0; i < 400; ++i) {
            run.world->step();
            // Taken after the step and before the next one, so it shows the same state that
            // record() is given. The reward is not part of the world and is filled in by hand.
            RecordedStep now = run.now();
            // Rewards run from -3.0 at i = 0 through 0.0 at i = 12 to 96.75 at i = 399, so
            // negative, zero and positive values all make the trip.
            now.reward = c.rewarded ? 0.25 * i - 3.0 : Recorder::noReward;
            recorder.record(now.reward);
            live.push_back(now);
        }
        // The count is asked for after the close, so it has to outlast the writing.
        recorder.close();
        EXPECT_EQ(recorder.recordedSteps(), live.size());
    }
    const RecordingReader reader(path);
    ASSERT_EQ(reader.stepCount(), live.size());
    EXPECT_TRUE(reader.complete());
    RecordedStep read;
    bool sawContacts = false;
    for (std::uint64_t k = 0; k < reader.stepCount(); ++k) {
        reader.read(k, read);
        ASSERT_TRUE(sameStep(live[k], read, c.contacts));
        // sameStep leaves the reward out, so it is compared here, by bits so that even a NaN would
        // have to match.
        ASSERT_TRUE(sameBits(live[k].reward, read.reward)) << "reward at " << k;
        if (c.contacts) {
            ASSERT_EQ(read.contactCount(), live[k].contactCount());
        }
        sawContacts = sawContacts || read.contactCount() > 0;
    }
    // Works both ways: without the option no row may hold a contact, and with it at least one
    // must, or the comparison of contacts would have passed on empty lists.
    EXPECT_EQ(sawContacts, c.contacts);
    EXPECT_EQ(reader.info().scene, run.info.scene);
    EXPECT_EQ(reader.info().controllers, run.info.controllers);
    EXPECT_EQ(reader.info().lesions, run.info.lesions);
    EXPECT_EQ(reader.info().seed, run.info.seed);
    EXPECT_EQ(reader.info().task, run.info.task);
    EXPECT_EQ(reader.shape().agentCount, run.agents.size());
    EXPECT_EQ(reader.shape().bodyCount(), run.rows().size());
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Runs, RecorderRoundTrip,
    ::testing::Values(RoundTripCase{"BlindNetwork", [] { return LiveRun::blindNetwork(); }, false, true},
                      RoundTripCase{"TwoWalkersWithContacts", [] { return LiveRun::twoWalkers(11); }, true, false}),
    [](const ::testing::TestParamInfo<RoundTripCase>& i) { return i.param.name; });

TEST(Recorder, KeepsTheStepsWhoseNumberIsAMultipleOfEvery) {
    ScratchFolder folder;
    const std::string path = folder.file("every.h5");
    LiveRun run = LiveRun::twoWalkers(3);
    std::vector<RecordedStep> kept;
    {
        RecordingOptions options;
        // record() is still called after each step and the recorder does the choosing. Of 100
        // steps it keeps 7, 14, ..., 98, which makes 14 rows; steps 99 and 100 leave no trace.
        options.every = 7;
        Recorder recorder(path, *run.world, run.info, options);
        for (int i = 0; i < 100; ++i) {
            run.world->step();
            recorder.record();
            if (run.world->stepCount() % 7 == 0) kept.push_back(run.now());
        }
    }  // the destructor closes it too
    const RecordingReader reader(path);
    EXPECT_EQ(reader.every(), 7u);
    ASSERT_EQ(reader.stepCount(), 14u);
    RecordedStep read;
    for (std::uint64_t k = 0; k < reader.stepCount(); ++k) {
        reader.read(k, read);
        EXPECT_EQ(read.step, 7 * (k + 1));
        EXPECT_TRUE(sameStep(kept[k], read, false));
    }
}

TEST(Recorder, WritesToThePartialFileAndRenamesItOnClose) {
    ScratchFolder folder;
    const std::string path = folder.file("run.h5");
    // An older file under the final name shows when the replacement happens: it must be intact
    // while recording goes on and give way only at the close.
    ScratchFolder::write(path, "an older file");
    LiveRun run = LiveRun::blindNetwork();
    Recorder recorder(path, *run.world, run.info);
    EXPECT_EQ(recorder.partialPath(), path + ".partial");
    for (int i = 0; i < 50; ++i) {
        run.world->step();
        recorder.record();
    }
    EXPECT_TRUE(ScratchFolder::exists(path + ".partial"));
    EXPECT_EQ(ScratchFolder::contents(path), "an older file");
    recorder.close();
    EXPECT_FALSE(ScratchFolder::exists(path + ".partial"));
    EXPECT_EQ(RecordingReader(path).stepCount(), 50u);
    recorder.close();  // a second time does nothing
    // After the close there is no file to add to, so a further step is refused with an exception
    // instead of being dropped silently.
    EXPECT_THROW(recorder.record(), RecordingError);
}

// What was handed in reaches the partial file within a flush interval or two,
// readable while the recorder still writes.
TEST(Recorder, PartialFileIsReadableWhileItRecords) {
    ScratchFolder folder;
    const std::string path = folder.file("live.h5");
    LiveRun run = LiveRun::twoWalkers(5);
    RecordingOptions options;
    options.flushInterval = 50ms;
    Recorder recorder(path, *run.world, run.info, options);
    for (int i = 0; i < 300; ++i) {
        run.world->step();
        recorder.record();
    }
    std::uint64_t seen = 0;
    // The flush happens on the writer's side at a time the test cannot know, so it polls. The loop
    // ends as soon as all 300 steps are seen, and the deadline only keeps a stuck writer from
    // hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (seen < 300 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        // Each look opens the file afresh to get its present length. Nothing catches a
        // RecordingError here, so the partial file has to open at every look, the first included.
        seen = RecordingReader(recorder.partialPath()).stepCount();
    }
    EXPECT_EQ(seen, 300u);
}

// `prepare` sets up the obstacle in the scratch folder, and `reason` is a piece of text the error
// must contain besides the path.
struct UnwritableCase {
    const char* name;
    std::function<std::string(const ScratchFolder&)> prepare;  // returns the path to record to
    const char* reason;
};

class RecorderUnwritable : public ::testing::TestWithParam<UnwritableCase> {};

TEST_P(RecorderUnwritable, RefusesWithTheReasonAndLeavesTheOldFile) {
    ScratchFolder folder;
    const std::string path = GetParam().prepare(folder);
    // False for a missing path and for a folder, so the old contents are compared only where an
    // ordinary file stood at the target.
    const bool hadOld = std::filesystem::is_regular_file(path);
    const std::string old = hadOld ? ScratchFolder::contents(path) : "";
    LiveRun run = LiveRun::blindNetwork();
    try {
        // The constructor itself has to refuse, before a single step is taken; a run must not get
        // to its end only to find that it cannot be saved.
        Recorder recorder(path, *run.world, run.info);
        FAIL() << "recorded to " << path;
    } catch (const RecordingError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }
    if (hadOld) {
        EXPECT_EQ(ScratchFolder::contents(path), old);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RecorderUnwritable,
    ::testing::Values(
        UnwritableCase{"MissingFolder", [](const ScratchFolder& f) { return f.file("no/such/run.h5"); },
                       "No such file or directory"},
        UnwritableCase{"PartialNameTaken",
                       [](const ScratchFolder& f) {
                           ScratchFolder::write(f.file("run.h5"), "keep me");
                           // A folder under the partial name cannot be opened for writing, while
                           // the target beside it is an ordinary file that must survive.
                           std::filesystem::create_directory(f.file("run.h5.partial"));
                           return f.file("run.h5");
                       },
                       "Is a directory"},
        UnwritableCase{"TargetIsAFolder",
                       [](const ScratchFolder& f) {
                           // A folder here would not hinder writing the partial file, only the
                           // rename at the end, yet the refusal is expected at construction.
                           std::filesystem::create_directory(f.file("run.h5"));
                           return f.file("run.h5");
                       },
                       "it is a folder"}),
    [](const ::testing::TestParamInfo<UnwritableCase>& i) { return i.param.name; });

// A file system that fills up, as a file-size limit simulates it in a child
// process: the failure names the file and the system's reason, and the old
// file stays as it was.
TEST(Recorder, ReportsAFullDiscAndLeavesTheOldFile) {
    ScratchFolder folder;
    const std::string path = folder.file("full.h5");
    ScratchFolder::write(path, "the previous recording");
    // After the fork the two processes share no memory, so the child's error text comes back
    // through this pipe.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The recorder is made after the fork, in the child: fork copies only the calling thread, so a
    // recorder made earlier would lack its writer threads there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        // 256 KiB as both soft and hard limit, set in the child only, so the parent can go on
        // writing files of any size.
        const rlimit limit{256 * 1024, 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // These values stand if the run ends without a RecordingError. The parent then sees status
        // 1 and prints "no failure".
        std::string message = "no failure";
        int status = 1;
        try {
            LiveRun run = LiveRun::twoWalkers(2);
            Recorder recorder(path, *run.world, run.info, everyStep(true));
            // Enough steps with contacts to outgrow the limit. Whether the failure surfaces in
            // record() or in close(), the same handler takes it.
            for (int i = 0; i < 20000; ++i) {
                run.world->step();
                recorder.record();
            }
            recorder.close();
        } catch (const RecordingError& e) {
            message = e.what();
            status = 0;
        }
        (void)!::write(pipeEnds[1], message.data(), message.size());
        // Through the exit handlers: HDF5's own must not trip over the failed file.
        std::exit(status);
    }
    ::close(pipeEnds[1]);
    std::string message;
    char buffer[512];
    // read() returns 0 only when every write end is closed, so the parent has closed its own copy
    // first; otherwise this loop would never end. Reading comes before waitpid so that the child
    // cannot block on a full pipe.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << message;
    // The message must name the partial file, the one being written when the limit struck, and not
    // the final path alone.
    EXPECT_NE(message.find(path + ".partial"), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(ScratchFolder::contents(path), "the previous recording");
}

TEST(Recorder, TakingAStepAllocatesNothing) {
    ScratchFolder folder;
    LiveRun run = LiveRun::blindNetwork();
    RecordingOptions options;
    options.flushInterval = std::chrono::hours(1);  // the writer wakes for full blocks only
    Recorder recorder(folder.file("quiet.h5"), *run.world, run.info, options);
    // The lambda steps the world as well as recording it, so an allocation in either would show in
    // the counts.
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            run.world->step();
            recorder.record(1.0);
        }
    };
    steps(5000);  // every block has been filled and written once
    const std::uint64_t before = AllocationCounter::allocations();
    // The rounds tell roughly when an allocation happened; the check after the loop covers all
    // 8000 steps together.
    for (int round = 0; round < 4; ++round) {
        const std::uint64_t start = AllocationCounter::allocations();
        steps(2000);  // across blocks handed to the writer
        EXPECT_EQ(AllocationCounter::allocations() - start, 0u) << "round " << round;
    }
    EXPECT_EQ(AllocationCounter::allocations() - before, 0u);
}

// Each recorder writes from threads of its own; two at once, each with its
// own world, keep their runs apart and whole.
TEST(Recorder, TwoRecordingsAtOnceKeepTheirOwnRuns) {
    ScratchFolder folder;
    // Run and recorder are built inside the thread and share only the folder, which outlives both
    // threads because they are joined below. The recorder is declared after the run and so is
    // destroyed first, while its world still exists.
    const auto record = [&folder](std::uint32_t seed) {
        LiveRun run = LiveRun::twoWalkers(seed);
        Recorder recorder(folder.file(std::to_string(seed) + ".h5"), *run.world, run.info, everyStep(true));
        for (int i = 0; i < 3000; ++i) {
            run.world->step();
            recorder.record();
        }
    };
    std::thread first(record, 31u);
    std::thread second(record, 32u);
    first.join();
    second.join();
    for (std::uint32_t seed : {31u, 32u}) {
        const RecordingReader reader(folder.file(std::to_string(seed) + ".h5"));
        ASSERT_EQ(reader.stepCount(), 3000u);
        // The same seed gives the same walk, so a fresh run supplies the expected values and
        // nothing has to be carried out of the threads. A step that strayed in from the other run
        // would differ here.
        LiveRun again = LiveRun::twoWalkers(seed);
        RecordedStep read;
        for (std::uint64_t k = 0; k < reader.stepCount(); ++k) {
            again.world->step();
            reader.read(k, read);
            ASSERT_TRUE(sameStep(again.now(), read, true)) << "seed " << seed;
        }
    }
}

TEST(Recorder, RefusesAWorldWhoseBodiesChanged) {
    ScratchFolder folder;
    LiveRun run = LiveRun::twoWalkers(4);
    Recorder recorder(folder.file("grown.h5"), *run.world, run.info);
    run.world->step();
    recorder.record();
    // The recorder's rows were settled when it was constructed, and a new disc has no row among
    // them. The step recorded before the change must stay readable, so the file ends with one
    // step.
    run.world->addBody(std::make_unique<DiscBody>(0.1, 0.5, 2.5, "", 0, 0.0, 0.5, blackColour, transparentColour));
    run.world->step();
    EXPECT_THROW(recorder.record(), RecordingError);
    recorder.close();
    EXPECT_EQ(RecordingReader(folder.file("grown.h5")).stepCount(), 1u);
}

TEST(Recorder, TakesWholeStepsOfItsShapeOnly) {
    ScratchFolder folder;
    // This recorder is made from a shape alone, with no world behind it, and takes its steps
    // through append().
    RecordingShape shape;
    shape.bodyNames = {"agent 0 left disc", "agent 0 right disc"};
    shape.agentCount = 1;
    shape.neuronCounts = {2};
    RunInfo info;
    info.controllers = {"python function f, not replayable"};
    info.lesions = {""};
    Recorder recorder(folder.file("steps.h5"), shape, info);
    RecordedStep step;
    // Gives the step's vectors the lengths the shape calls for. The states set below keep to that,
    // two values for the agent's two neurons.
    shape.size(step);
    step.step = 1;
    step.neuronStates = {0.5, -0.5};
    recorder.append(step);
    // With three values per body, two bodies need six; one fewer no longer fits. The refusal must
    // leave the recorder usable and the file with the first step only.
    step.poses.pop_back();
    EXPECT_THROW(recorder.append(step), RecordingError);
    recorder.close();
    const RecordingReader reader(folder.file("steps.h5"));
    ASSERT_EQ(reader.stepCount(), 1u);
    RecordedStep read;
    reader.read(0, read);
    EXPECT_EQ(read.neuronStates, (std::vector<double>{0.5, -0.5}));
}

}  // namespace
}  // namespace orbilon
