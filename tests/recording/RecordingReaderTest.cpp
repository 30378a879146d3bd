/*
 * Tests the reader on damaged, foreign, intact and unfinished files. For the refusals a good
 * recording is made first, then copied, cut or edited through the HDF5 library, and the reader
 * must throw a RecordingError that begins with the path and tells what is wrong. An intact
 * recording serves for finding rows by time. The last test kills a forked writer and compares its
 * partial file with a rerun from the same seed.
 */
#include <orbilon/recording/RecordingReader.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <hdf5.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <orbilon/recording/Hdf5Attributes.h>
#include <orbilon/recording/Hdf5Guard.h>
#include <orbilon/recording/Recorder.h>
#include <orbilon/recording/RecordingError.h>
#include "recording/LiveRun.h"
#include "recording/ScratchFolder.h"
#include "recording/StepMatchers.h"

namespace orbilon {
namespace {

using namespace std::chrono_literals;

// The closing call matters: only after it does the file exist under `path`, ready to be copied.
void recordSteps(const std::string& path, int steps) {
    LiveRun run = LiveRun::twoWalkers(9);
    Recorder recorder(path, *run.world, run.info, everyStep(true));
    for (int i = 0; i < steps; ++i) {
        run.world->step();
        recorder.record();
    }
    recorder.close();
}

// Opens a copy of a good recording and changes it with the HDF5 library.
void changeRecording(const std::string& path, const std::function<void(hid_t)>& change) {
    // Held until the function returns, so it covers the HDF5 calls made inside `change` too.
    Hdf5Guard guard;
    const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
    // A failed ASSERT leaves only this helper, not the test that called it; the caller then goes
    // on with an unchanged file.
    ASSERT_GE(file, 0);
    change(file);
    H5Fclose(file);
}

// `make` gets the path of a good recording and the path to put the bad one at. It may leave the
// second path empty, as the case of the missing file does.
struct RefusalCase {
    const char* name;
    std::function<void(const std::string& good, const std::string& path)> make;
    const char* complaint;
};

class RecordingReaderRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RecordingReaderRefusal, NamesTheFileAndWhatIsWrong) {
    ScratchFolder folder;
    const std::string good = folder.file("good.h5");
    recordSteps(good, 300);
    const std::string path = folder.file("bad.h5");
    GetParam().make(good, path);
    try {
        // Opening and reading every row are both inside the try, because damage may show at once
        // or only when the data is fetched.
        const RecordingReader reader(path);
        RecordedStep step;
        for (std::uint64_t k = 0; k < reader.stepCount(); ++k) reader.read(k, step);
        FAIL() << "read " << reader.stepCount() << " steps";
    } catch (const RecordingError& e) {
        const std::string message = e.what();
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether the message begins with the path.
        EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(GetParam().complaint), std::string::npos) << message;
    }
}

void copyWith(const std::string& good, const std::string& path, const std::function<void(hid_t)>& change) {
    std::filesystem::copy_file(good, path);
    changeRecording(path, change);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RecordingReaderRefusal,
    ::testing::Values(
        RefusalCase{"Missing", [](const std::string&, const std::string&) {}, "cannot be opened"},
        RefusalCase{"Empty", [](const std::string&, const std::string& p) { ScratchFolder::write(p, ""); },
                    "not an HDF5 file"},
        RefusalCase{"Text", [](const std::string&, const std::string& p) { ScratchFolder::write(p, "box 6 4\n"); },
                    "not an HDF5 file"},
        RefusalCase{"Truncated",
                    [](const std::string& g, const std::string& p) {
                        // The first half keeps the signature at the start of the file, so it still
                        // passes for HDF5 and has to be refused for the missing rest.
                        const std::string whole = ScratchFolder::contents(g);
                        ScratchFolder::write(p, whole.substr(0, whole.size() / 2));
                    },
                    "damaged or truncated"},
        RefusalCase{"ForeignHdf5",
                    [](const std::string&, const std::string& p) {
                        Hdf5Guard guard;
                        // A well-formed HDF5 file with nothing in it, so the refusal must come
                        // from the absent contents and not from the file type.
                        H5Fclose(H5Fcreate(p.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT));
                    },
                    "not an Orbilon recording"},
        RefusalCase{"AnotherFormat",
                    [](const std::string& g, const std::string& p) {
                        copyWith(g, p, [&p](hid_t f) {
                            // HDF5 does not create an attribute under a name already in use, so
                            // the old one is deleted first. The version and body cases below keep
                            // the same order.
                            H5Adelete(f, "format");
                            Hdf5Attributes(f, p).text("format", "someone-else");
                        });
                    },
                    "its format is 'someone-else'"},
        RefusalCase{"NewerVersion",
                    [](const std::string& g, const std::string& p) {
                        copyWith(g, p, [&p](hid_t f) {
                            H5Adelete(f, "format_version");
                            Hdf5Attributes(f, p).integer("format_version", 2);
                        });
                    },
                    "format version 2; this Orbilon reads version 1"},
        RefusalCase{"MissingSeries",
                    [](const std::string& g, const std::string& p) {
                        // Removes the link from the root group and leaves everything else, so the
                        // message has to name this one dataset.
                        copyWith(g, p, [](hid_t f) { H5Ldelete(f, "inputs", H5P_DEFAULT); });
                    },
                    "dataset 'inputs' is missing"},
        RefusalCase{"MissingAttribute",
                    [](const std::string& g, const std::string& p) {
                        copyWith(g, p, [](hid_t f) { H5Adelete(f, "bodies"); });
                    },
                    "attribute 'bodies' is missing"},
        RefusalCase{"BodiesDisagreeWithPoses",
                    [](const std::string& g, const std::string& p) {
                        copyWith(g, p, [&p](hid_t f) {
                            // The file then lists one body while its poses still hold 300 steps of
                            // 7 bodies with 3 values each, the shape the complaint quotes.
                            H5Adelete(f, "bodies");
                            Hdf5Attributes(f, p).texts("bodies", {"one body"});
                        });
                    },
                    "dataset 'poses' has the shape (300, 7, 3)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return i.param.name; });

TEST(RecordingReader, FindsTheLastStepAtOrBeforeATime) {
    ScratchFolder folder;
    const std::string path = folder.file("run.h5");
    LiveRun run = LiveRun::twoWalkers(1);
    {
        RecordingOptions options;
        options.every = 5;
        Recorder recorder(path, *run.world, run.info, options);
        for (int i = 0; i < 50; ++i) {
            run.world->step();
            recorder.record();
        }
    }
    const RecordingReader reader(path);
    ASSERT_EQ(reader.stepCount(), 10u);  // steps 5, 10, ..., 50 at 0.1 s, 0.2 s, ...
    EXPECT_EQ(reader.stepNumbers().front(), 5u);
    // A time before the first row gives row 0 and one past the end gives the last, row 9. In
    // between the earlier row wins: 0.1999 falls just short of row 1, and 0.55 lies between row 4
    // at 0.5 s and row 5 at 0.6 s. Stored times are used for the exact hits, so rounding cannot
    // decide them.
    const struct {
        double t;
        std::uint64_t index;
    } cases[] = {{0.0, 0}, {reader.times()[0], 0}, {0.1999, 0}, {reader.times()[1], 1}, {0.55, 4}, {99.0, 9}};
    for (const auto& c : cases) EXPECT_EQ(reader.indexAtOrBefore(c.t), c.index) << "t = " << c.t;
    RecordedStep step;
    // Rows run from 0 to 9. Unlike a time, a row number outside the range is not moved to the
    // nearest end.
    EXPECT_THROW(reader.read(10, step), RecordingError);
}

// A writer killed mid-run leaves a partial file that opens and holds every
// step it had flushed, to the bit.
TEST(RecordingReader, OpensThePartialFileOfAKilledWriter) {
    ScratchFolder folder;
    const std::string path = folder.file("killed.h5");
    const int flushedSteps = 1500;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        LiveRun run = LiveRun::twoWalkers(21);
        RecordingOptions options;
        options.contacts = true;
        options.flushInterval = 50ms;
        Recorder recorder(path, *run.world, run.info, options);
        for (int i = 0; i < flushedSteps; ++i) {
            run.world->step();
            recorder.record();
        }
        // The child never leaves this loop, so its recorder is neither closed nor destroyed and
        // the file keeps its partial name.
        for (;;) std::this_thread::sleep_for(10ms);  // until killed
    }
    std::uint64_t seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The kill waits until all the steps have been seen in the file, which makes the expected
    // count exact instead of a matter of timing.
    while (seen < flushedSteps && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        try {
            seen = RecordingReader(path + ".partial").stepCount();
        } catch (const RecordingError&) {
            // not made yet
        }
    }
    ::kill(child, SIGKILL);
    // Waiting for the child makes sure it is gone before the file is judged.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Checked only after the kill, so that running into the deadline does not leave the child
    // behind.
    ASSERT_EQ(seen, static_cast<std::uint64_t>(flushedSteps));
    EXPECT_FALSE(ScratchFolder::exists(path));
    const RecordingReader reader(path + ".partial");
    EXPECT_FALSE(reader.complete());
    ASSERT_EQ(reader.stepCount(), static_cast<std::uint64_t>(flushedSteps));
    // The live values died with the child; a rerun from its seed brings them back.
    LiveRun again = LiveRun::twoWalkers(21);
    RecordedStep read;
    for (std::uint64_t k = 0; k < reader.stepCount(); ++k) {
        again.world->step();
        reader.read(k, read);
        ASSERT_TRUE(sameStep(again.now(), read, true));
    }
}

}  // namespace
}  // namespace orbilon
