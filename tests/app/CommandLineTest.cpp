/*
 * Checks the command line from the words typed to the worlds that come of them. The first tests
 * parse words and look at the outcome, the seed or the error text; the later ones pass the parsed
 * line to a SceneFactory, build worlds from it and look at the first agent's controller. Several
 * build more than one world from one factory, because that is what a reset does and the worlds
 * must not share controller state. Some expectations rest on the controller and scene files in the
 * source tree, so editing those files can fail tests here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "FirstAgent.h"
#include <orbilon/app/CommandLine.h>
#include <orbilon/app/SceneFactory.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/CtrnnController.h>
#include <orbilon/scenario/LinearController.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

namespace {

// Puts a program name in front, as main() would receive it, so the options start at index 1. The
// pointers in argv point into `words`, which is a copy that lives until the call returns.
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
    // The range is tried at both ends: 4294967295 is 2^32 - 1, the largest value 32 bits hold.
    // Leading zeros are allowed, and the value may follow an equals sign or stand as its own word.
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
        // A failed ASSERT leaves the test, so the empty optional is not dereferenced below.
        ASSERT_EQ(parse(line, c.words), CommandLine::Outcome::run) << line.error();
        ASSERT_TRUE(line.seed().has_value());
        EXPECT_EQ(*line.seed(), c.seed);
    }
}

// An episode's seed is any an environment's reset takes; a walk's stays 32
// bits without 0, whichever comes first on the line.
TEST(CommandLine, ATasksSeedIsAnySixtyFourBitNumber) {
    struct Case {
        std::vector<std::string> words;
        bool runs;
    };
    // 4294967296 is 2^32, one too many for a walk but fine with a task, so it appears both ways.
    // 18446744073709551615 is 2^64 - 1, and the number after it no longer fits even an episode's
    // seed.
    const Case cases[] = {
        {{"--task", "discriminate", "--seed", "0"}, true},
        {{"--seed", "4294967296", "--task", "forward"}, true},
        {{"--task", "explore", "--seed", "18446744073709551615"}, true},
        {{"--task", "discriminate", "--seed", "18446744073709551616"}, false},
        {{"--seed", "4294967296"}, false},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& word : c.words) trace += word + " ";
        SCOPED_TRACE(trace);
        CommandLine line;
        ASSERT_EQ(parse(line, c.words), c.runs ? CommandLine::Outcome::run : CommandLine::Outcome::error);
        if (c.runs) {
            // The seed's text is the word after --seed: word 1 when that option comes first,
            // otherwise word 3, behind --task and its name. A new case that runs must keep one of
            // these two shapes.
            const std::string& given = c.words[0] == "--seed" ? c.words[1] : c.words[3];
            EXPECT_EQ(std::to_string(*line.seed()), given);
        } else {
            // The message gives the task's range even when no task was named, as in the last case,
            // so the user learns that a larger seed is possible there.
            EXPECT_NE(line.error().find("with --task, from 0 to 18446744073709551615"), std::string::npos)
                << line.error();
        }
    }
}

TEST(CommandLine, MistakesAreErrorsThatSayWhat) {
    struct Case {
        std::vector<std::string> words;
        const char* mentions;
    };
    // Values are expected back in quotes exactly as typed, which makes an empty one or a leading
    // blank visible. -3 counts as the value of --seed, not as an option of its own. An empty value
    // (--seed=) and a value left out (--seed at the end) are different mistakes with different
    // messages.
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
        SCOPED_TRACE(c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : ""));
        CommandLine line;
        EXPECT_EQ(parse(line, c.words), CommandLine::Outcome::error);
        EXPECT_NE(line.error().find(c.mentions), std::string::npos) << line.error();
    }
}

TEST(CommandLine, HelpWinsAndTheUsageNamesEveryOption) {
    for (const char* help : {"--help", "-h"}) {
        CommandLine line;
        EXPECT_EQ(parse(line, {"--seed", "3", help}), CommandLine::Outcome::help);
    }
    CommandLine line;
    const std::string usage = line.usage("orbilon");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(usage.rfind("usage: orbilon [--seed N]", 0), 0u) << usage;
    EXPECT_NE(usage.find("--help"), std::string::npos);
}

}  // namespace

namespace {

// The macro must be a string literal, since it is joined to the path at compile time.
const std::string forwardFile = ORBILON_SOURCE_DIR "/controllers/forward.txt";
const std::string ctrnnFile = ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt";

// A controller file with the given text, removed at the end of the test.
class ControllerFile {
public:
    // mkstemp writes the unique name over the X's in `pattern`, so the path is copied only after
    // the call. Unique names let one test keep several files at once. Each object owns its file
    // and should not be copied, because the first destructor to run would remove the file for
    // both.
    explicit ControllerFile(const std::string& text) {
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
    const auto* read = dynamic_cast<const LinearController*>(line.controller());
    ASSERT_NE(read, nullptr);
    // These are the numbers in forward.txt, so this also shows that the file was really read.
    EXPECT_EQ(read->bias(), (LinearController::Bias{1, 0, 1, 0, 1}));

    // What a reset does: another world from the same factory.
    const SceneFactory factory(line);
    EXPECT_EQ(factory.neuronCount(), 0u);
    for (int build = 0; build < 2; ++build) {
        SCOPED_TRACE(build);
        std::unique_ptr<World> world = factory.makeWorld();
        const auto* controller = dynamic_cast<const LinearController*>(&firstAgent(*world)->decisionMaker());
        ASSERT_NE(controller, nullptr);
        // A different address with equal weights and bias means a copy: the worlds do not run on
        // the object the command line owns.
        EXPECT_NE(controller, read);
        EXPECT_EQ(controller->weights(), read->weights());
        EXPECT_EQ(controller->bias(), read->bias());
        // Straight ahead until it meets something.
        for (int i = 0; i < 20; ++i) world->step();
        // Compared without a tolerance, so even the smallest turn fails.
        EXPECT_EQ(firstAgent(*world)->angle, 0.0);
        EXPECT_GT(firstAgent(*world)->position.y, 1.7);
    }
}

// A scene file: every world of the run is built from it, each agent with
// the controller.
TEST(CommandLine, SceneFileGivesEveryWorldItsBodies) {
    const std::string scattered = ORBILON_SOURCE_DIR "/scenes/scattered-50.txt";
    CommandLine line;
    ASSERT_EQ(parse(line, {"--scene", scattered, "--controller", forwardFile}), CommandLine::Outcome::run)
        << line.error();
    ASSERT_TRUE(line.scene().has_value());
    EXPECT_EQ(line.scenePath(), scattered);
    const SceneFactory factory(line);
    EXPECT_EQ(factory.scenePath(), scattered);
    for (int build = 0; build < 2; ++build) {
        const std::unique_ptr<World> world = factory.makeWorld();
        // Four walls, one agent and the fifty bodies scattered by the file.
        EXPECT_EQ(world->bodies().size(), 4u + 1u + 50u);
        EXPECT_NE(dynamic_cast<const LinearController*>(&firstAgent(*world)->decisionMaker()), nullptr);
    }
}

// A recurrent network from its file: every scene gets a copy whose neurons
// start afresh, so a reset repeats the run to the bit.
TEST(CommandLine, ARecurrentControllerStartsAfreshInEveryScene) {
    CommandLine line;
    ASSERT_EQ(parse(line, {"--controller", ctrnnFile}), CommandLine::Outcome::run) << line.error();
    ASSERT_NE(line.controller(), nullptr);
    EXPECT_STREQ(line.controller()->kind(), "ctrnn-controller");
    const SceneFactory factory(line);
    EXPECT_EQ(factory.neuronCount(), 10u);

    // Runs a new world for 200 steps and gives back the end pose by value, since the world is gone
    // on return. The starting states are copied before stepping because neuronStates() points at
    // memory that may change. Requiring them to differ afterwards keeps the comparison of the two
    // runs from passing on a network that never moved. The 10 is the neuron count checked above.
    const auto run = [&](std::vector<double>& states) {
        std::unique_ptr<World> world = factory.makeWorld();
        const Controller& controller = firstAgent(*world)->decisionMaker();
        EXPECT_NE(&controller, line.controller());
        const std::vector<double> start(controller.neuronStates(), controller.neuronStates() + 10);
        for (int i = 0; i < 200; ++i) world->step();
        states.assign(controller.neuronStates(), controller.neuronStates() + 10);
        EXPECT_NE(states, start);
        return std::make_pair(firstAgent(*world)->position, firstAgent(*world)->angle);
    };
    std::vector<double> first;
    std::vector<double> second;
    const auto a = run(first);
    const auto b = run(second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(first, second);
}

// --lesion and --clamp reach every scene's controller, whichever comes
// first on the line; the factory's lesion can change for later scenes.
TEST(CommandLine, LesionAndClampsReachEveryScene) {
    CommandLine line;
    // The clamp stands before the controller it applies to, so its neurons can be checked only
    // once the whole line is read. In "3,5=0.5" neuron 3 has no value and is held at 0, while
    // neuron 5 is held at 0.5.
    ASSERT_EQ(parse(line, {"--clamp", "3,5=0.5", "--lesion", "left-eye,30", "--controller", ctrnnFile}),
              CommandLine::Outcome::run)
        << line.error();
    // left-eye stands for inputs 7 to 13, and 30 is added by number.
    EXPECT_EQ(line.lesion().heldInputs(), (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 30}));
    ASSERT_EQ(line.lesion().clamps().size(), 2u);
    EXPECT_EQ(line.controller()->lesion(), line.lesion());

    SceneFactory factory(line);
    std::unique_ptr<World> world = factory.makeWorld();
    for (int i = 0; i < 30; ++i) world->step();
    const Agent& agent = *firstAgent(*world);
    EXPECT_EQ(agent.decisionMaker().lesion(), line.lesion());
    EXPECT_EQ(agent.decisionMaker().neuronFiring()[3], 0.0);
    EXPECT_EQ(agent.decisionMaker().neuronFiring()[5], 0.5);
    // The controller sees 0 while sensed() keeps the real value. Without the second check, an
    // input with nothing to sense would pass as held.
    EXPECT_EQ(agent.inputs()[30], 0.0f);
    EXPECT_NE(agent.sensed()[30], 0.0f);

    Lesion eyes;
    for (int input : Lesion::parseInputs("eyes")) eyes.holdInput(input);
    factory.setLesion(eyes);
    EXPECT_EQ(firstAgent(*factory.makeWorld())->decisionMaker().lesion(), eyes);
    // A clamp beyond the network's neurons is refused and changes nothing.
    Lesion tooFar;
    // Neurons count from 0, so a network of ten ends at neuron 9 and 10 is the first one beyond
    // it.
    tooFar.clampNeuron(10, 0.0);
    EXPECT_THROW(factory.setLesion(tooFar), std::invalid_argument);
    EXPECT_EQ(factory.lesion(), eyes);

    // The random walk takes inputs held, but has no neurons to clamp.
    CommandLine walk;
    ASSERT_EQ(parse(walk, {"--lesion", "touch", "--seed", "2"}), CommandLine::Outcome::run) << walk.error();
    SceneFactory walkFactory(walk);
    EXPECT_EQ(firstAgent(*walkFactory.makeWorld())->decisionMaker().lesion().heldInputs().size(), 16u);
    EXPECT_THROW(walkFactory.setLesion(tooFar), std::invalid_argument);
}

TEST(CommandLine, ControllerFileMistakesNameTheFileAndWhatIsWrong) {
    const ControllerFile malformed("linear-controller\nrow 1 2\n");
    const std::string missing = "/nonexistent/forward.txt";
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> mentions;
    };
    const ControllerFile badNetwork("ctrnn-controller\nneurons 0\n");
    const ControllerFile unknownKind("quadratic-controller\n");
    const ControllerFile badScene("box 6 4\ndisc 1 2\n");
    // A valid scene by itself; it becomes a mistake only together with a task, which needs exactly
    // one agent.
    const ControllerFile twoAgents("box 6 4\nagent 1 2 0\nagent 4 2 0\n");
    const std::string scattered = ORBILON_SOURCE_DIR "/scenes/scattered-50.txt";
    // Each mistake lists fragments that must all appear: usually the option, the file with its
    // line, and the reason. Input 35 is just past the last one, 34. In "2,10" neuron 2 exists, so
    // the message has to single out 10. The discriminate task is refused a scene in either order
    // of the options.
    const Case cases[] = {
        {{"--controller", missing}, {"--controller", missing, "cannot be opened"}},
        {{"--controller=" + malformed.path}, {malformed.path + ":2:", "takes 35 numbers"}},
        {{"--controller"}, {"needs a value (FILE)"}},
        {{"--controller", badNetwork.path}, {"--controller: " + badNetwork.path + ":2:", "neurons"}},
        {{"--controller", unknownKind.path}, {unknownKind.path + ":1:", "ctrnn-controller"}},
        {{"--lesion", "nose"}, {"--lesion: unknown input 'nose'", "left-eye"}},
        {{"--lesion", "eyes,3"}, {"--lesion: input 3 is named twice"}},
        {{"--lesion", "35"}, {"--lesion: input 35 is out of range"}},
        {{"--lesion"}, {"needs a value (LIST)"}},
        {{"--clamp", "x"}, {"--clamp: ", "'x'"}},
        {{"--clamp", "2=1.5"}, {"--clamp: ", "[0, 1]"}},
        {{"--clamp", "3"}, {"--clamp: the random walk has no neurons"}},
        {{"--clamp", "3", "--controller", forwardFile}, {"--clamp: " + forwardFile, "linear-controller", "no neurons"}},
        {{"--controller", ctrnnFile, "--clamp", "2,10"}, {"--clamp: " + ctrnnFile, "neuron 10 is out of range", "10 neurons"}},
        {{"--scene", missing}, {"--scene: " + missing, "cannot be opened"}},
        {{"--scene", badScene.path}, {"--scene: " + badScene.path + ":2:", "'disc' takes 3 numbers"}},
        {{"--scene"}, {"needs a value (FILE)"}},
        {{"--task", "juggle"}, {"--task: unknown task \"juggle\"", "forward, explore, discriminate"}},
        {{"--task"}, {"needs a value (NAME)"}},
        {{"--task", "discriminate", "--scene", scattered}, {"--task discriminate places every body itself", "no --scene"}},
        {{"--scene", scattered, "--task", "discriminate"}, {"--task discriminate places every body itself"}},
        {{"--task", "forward", "--scene", twoAgents.path},
         {"--scene: " + twoAgents.path, "exactly one agent", "for --task forward"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : ""));
        CommandLine line;
        EXPECT_EQ(parse(line, c.words), CommandLine::Outcome::error);
        for (const std::string& text : c.mentions)
            EXPECT_NE(line.error().find(text), std::string::npos) << line.error();
    }
    CommandLine line;
    // A new option that takes a value belongs in this list, so that the usage text cannot leave it
    // out unnoticed.
    for (const char* option : {"--controller FILE", "--scene FILE", "--task NAME", "--lesion LIST", "--clamp LIST"})
        EXPECT_NE(line.usage("orbilon").find(option), std::string::npos) << option;
}

}  // namespace orbilon
