/*
 * Checks how command-line words become a seed, a controller or an error, and how a parsed
 * controller reaches the worlds made from it. The parsing tests hand a word list to the local
 * parse helper with a fresh CommandLine, then look at the outcome, the stored values and the error
 * text. The controller tests also use files on disk, one from the source tree and one temporary,
 * and follow the loaded controller through SceneFactory to the agent that decides with it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <orbilon/app/CommandLine.h>
#include <orbilon/app/SceneFactory.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/LinearController.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

namespace {

// Puts a program name in front, as main would receive it. The argv pointers borrow from words,
// which is a by-value parameter and so outlives the call to line.parse.
CommandLine::Outcome parse(CommandLine& line, std::vector<std::string> words) {
    std::vector<const char*> argv{"orbilon"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    return line.parse(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, NoOptionsRunsWithTheClockSeededWalk) {
    CommandLine line;
    EXPECT_EQ(parse(line, {}), CommandLine::Outcome::run);
    EXPECT_FALSE(line.seed().has_value());
}

TEST(CommandLine, SeedsFromOneToTheLargestThirtyTwoBitNumber) {
    struct Case {
        std::vector<std::string> words;
        std::uint32_t seed;
    };
    // Both ends of the range are covered: 4294967295 is 2^32 - 1. The value "007" must read as
    // decimal 7, leading zeros and all.
    const Case cases[] = {
        {{"--seed", "1"}, 1u},
        {{"--seed", "4294967295"}, 4294967295u},
        {{"--seed=42"}, 42u},
        {{"--seed", "007"}, 7u},
        {{"--seed", "5", "--seed", "6"}, 6u},  // the last one counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        CommandLine line;
        ASSERT_EQ(parse(line, c.words), CommandLine::Outcome::run) << line.error();
        ASSERT_TRUE(line.seed().has_value());
        EXPECT_EQ(*line.seed(), c.seed);
    }
}

TEST(CommandLine, MistakesAreErrorsThatSayWhat) {
    struct Case {
        std::vector<std::string> words;
        const char* mentions;
    };
    // 4294967296 is one past the largest seed, and the 23-digit value does not fit 64 bits either.
    // The quoted fragments make sure the message repeats the word as typed, even when it is empty
    // or starts with a blank.
    const Case cases[] = {
        {{"--seed", "0"}, "'0'"},
        {{"--seed", "-3"}, "'-3'"},
        {{"--seed", "4294967296"}, "'4294967296'"},
        {{"--seed", "99999999999999999999999"}, "'99999999999999999999999'"},
        {{"--seed", "12x"}, "'12x'"},
        {{"--seed", ""}, "''"},
        {{"--seed", " 5"}, "' 5'"},
        {{"--seed="}, "''"},
        {{"--seed"}, "needs a value"},
        {{"--speed", "3"}, "'--speed'"},
        {{"seed"}, "'seed'"},
        {{"-s"}, "'-s'"},
    };
    for (const Case& c : cases) {
        // A case may have a single word, so the second is added only when there is one.
        SCOPED_TRACE(c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : ""));
        CommandLine line;
        EXPECT_EQ(parse(line, c.words), CommandLine::Outcome::error);
        EXPECT_NE(line.error().find(c.mentions), std::string::npos) << line.error();
    }
}

// Help is asked for after a valid seed, so the outcome must be help although there was something
// to run with.
TEST(CommandLine, HelpWinsAndTheUsageNamesEveryOption) {
    for (const char* help : {"--help", "-h"}) {
        CommandLine line;
        EXPECT_EQ(parse(line, {"--seed", "3", help}), CommandLine::Outcome::help);
    }
    CommandLine line;
    const std::string usage = line.usage("orbilon");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(usage.rfind("usage: orbilon [--seed N]", 0), 0u) << usage;
    EXPECT_NE(usage.find("--help"), std::string::npos);
}

}  // namespace

namespace {

const std::string forwardFile = ORBILON_SOURCE_DIR "/controllers/forward.txt";

// A controller file with the given text, removed at the end of the test.
class ControllerFile {
public:
    explicit ControllerFile(const std::string& text) {
        // mkstemp writes the name it chose over the X's, so the pattern must be a writable array
        // and path can be copied only after the call.
        char pattern[] = "/tmp/orbilon-controller-XXXXXX";
        const int fd = mkstemp(pattern);
        path = pattern;
        if (fd >= 0) {
            const ssize_t written = write(fd, text.data(), text.size());
            (void)written;
            close(fd);
        }
    }
    ~ControllerFile() { std::remove(path.c_str()); }
    std::string path;
};

}  // namespace

TEST(CommandLine, ControllerFileGivesEverySceneItsOwnCopy) {
    CommandLine line;
    ASSERT_EQ(parse(line, {"--controller", forwardFile, "--seed", "4"}), CommandLine::Outcome::run)
        << line.error();
    ASSERT_NE(line.controller(), nullptr);
    EXPECT_EQ(line.controller()->bias(), (LinearController::Bias{1, 0, 1, 0, 1}));

    // What a reset does: another world from the same factory.
    const SceneFactory factory(line);
    // Two rounds show that the first world does not use up the controller held by the command
    // line.
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        std::unique_ptr<OrbilonWorld> world = factory.makeWorld();
        // The cast gives null when the agent decides with another kind of controller, such as a
        // random walk.
        const auto* controller = dynamic_cast<const LinearController*>(&world->agent().decisionMaker());
        ASSERT_NE(controller, nullptr);
        // A different object with equal weights and bias is what makes it a copy.
        EXPECT_NE(controller, line.controller());
        EXPECT_EQ(controller->weights(), line.controller()->weights());
        EXPECT_EQ(controller->bias(), line.controller()->bias());
        // Straight ahead until it meets something.
        for (int i = 0; i < 20; ++i) world->step();
        EXPECT_EQ(world->agent().angle, 0.0);
        EXPECT_GT(world->agent().position.y, 1.7);
    }
}

TEST(CommandLine, ControllerFileMistakesNameTheFileAndWhatIsWrong) {
    const ControllerFile malformed("linear-controller\nrow 1 2\n");
    const std::string missing = "/nonexistent/forward.txt";
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {{"--controller", missing}, {"--controller", missing, "cannot be opened"}},
        {{"--controller=" + malformed.path}, {malformed.path + ":2:", "takes 35 numbers"}},
        {{"--controller"}, {"needs a value (FILE)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        CommandLine line;
        EXPECT_EQ(parse(line, c.words), CommandLine::Outcome::error);
        // A failed parse must leave no controller behind, whether the file was missing, malformed
        // or not named.
        EXPECT_EQ(line.controller(), nullptr);
        for (const std::string& text : c.mentions)
            EXPECT_NE(line.error().find(text), std::string::npos) << line.error();
    }
    CommandLine line;
    EXPECT_NE(line.usage("orbilon").find("--controller FILE"), std::string::npos);
}

}  // namespace orbilon
