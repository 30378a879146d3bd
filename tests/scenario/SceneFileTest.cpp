/*
 * Checks that scene text becomes the right numbers, that those numbers become the right bodies,
 * and that bad scenes are refused with the line at fault. Text goes through read or load into a
 * SceneFile, and build then fills a World and attaches controllers to the agents. Numbers are
 * compared bit for bit and runs by a hash of the world's state, so a change in rounding or in body
 * order can show up as a failure. Several tests read scene files from the source tree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>
#include "support/StateHash.h"

namespace orbilon {

namespace {

const std::string scenes = ORBILON_SOURCE_DIR "/scenes/";

// One controller, for scenes with one agent. It is pushed in because an initializer list would
// have to copy the unique_ptr.
std::vector<std::unique_ptr<Controller>> walk(std::uint32_t seed) {
    std::vector<std::unique_ptr<Controller>> controllers;
    controllers.push_back(std::make_unique<RandomWalkController>(35, 5, seed));
    return controllers;
}

// Steps the caller's own world, so a second call goes on from where the first stopped. Only the
// final state is hashed.
std::uint64_t hashAfter(World& world, int steps) {
    for (int i = 0; i < steps; ++i) world.step();
    StateHash hash;
    hash.add(world);
    return hash.value();
}

// Stricter than ==: 0.0 and -0.0 count as different, while a NaN equals one with the same bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameNumbers(const SceneFile& a, const SceneFile& b) {
    EXPECT_TRUE(sameBits(a.width, b.width));
    EXPECT_TRUE(sameBits(a.height, b.height));
    // The sizes are asserted because the loops index both scenes by the first one's size. A failed
    // ASSERT leaves only this function, and the calling test goes on.
    ASSERT_EQ(a.agents.size(), b.agents.size());
    ASSERT_EQ(a.discs.size(), b.discs.size());
    ASSERT_EQ(a.capsules.size(), b.capsules.size());
    for (std::size_t i = 0; i < a.agents.size(); ++i) {
        EXPECT_TRUE(sameBits(a.agents[i].x, b.agents[i].x) && sameBits(a.agents[i].y, b.agents[i].y) &&
                    sameBits(a.agents[i].angle, b.agents[i].angle)) << "agent " << i;
    }
    for (std::size_t i = 0; i < a.discs.size(); ++i) {
        EXPECT_TRUE(sameBits(a.discs[i].radius, b.discs[i].radius) &&
                    sameBits(a.discs[i].x, b.discs[i].x) && sameBits(a.discs[i].y, b.discs[i].y))
            << "disc " << i;
    }
    for (std::size_t i = 0; i < a.capsules.size(); ++i) {
        const auto& p = a.capsules[i];
        const auto& q = b.capsules[i];
        EXPECT_TRUE(sameBits(p.halfLength, q.halfLength) && sameBits(p.radius, q.radius) &&
                    sameBits(p.x, q.x) && sameBits(p.y, q.y) && sameBits(p.angle, q.angle))
            << "capsule " << i;
    }
}

SceneFile parse(const std::string& text) {
    std::istringstream in(text);
    return SceneFile::read(in, "test.txt");
}

}  // namespace

TEST(SceneFileTest, TheProgramsSceneFileBuildsTheProgramsScene) {
    const SceneFile file = SceneFile::load(scenes + "orbilon.txt");
    expectSameNumbers(file, OrbilonWorld::scene());

    World fromFile;
    file.build(fromFile, walk(5));
    // Same seed on both sides: the walks are equal too.
    OrbilonWorld program(std::move(walk(5).front()));
    ASSERT_EQ(fromFile.bodies().size(), program.bodies().size());
    for (std::size_t i = 0; i < program.bodies().size(); ++i)
        EXPECT_EQ(fromFile.bodies()[i]->name, program.bodies()[i]->name) << i;
    EXPECT_EQ(hashAfter(fromFile, 3000), hashAfter(program, 3000));
}

TEST(SceneFileTest, BuildsWallsThenAgentsDiscsAndCapsulesEachInFileOrder) {
    // The kinds are mixed on purpose to separate file order from body order. Bodies 0 to 3 are the
    // walls, 4 and 5 the agents, 6 and 7 the discs, 8 and 9 the capsules, ten in all.
    const SceneFile file = parse(
        "box 10 8\n"
        "capsule 0.5 0.2 5 5 1\n"
        "disc 0.3 1 1\n"
        "agent 5 2 0.5\n"
        "disc 0.4 9 7\n"
        "capsule 0.25 0.1 2 6 0\n"
        "agent 5 6 3\n");
    World world;
    const std::vector<Agent*> agents = file.build(world);
    ASSERT_EQ(world.bodies().size(), 10u);

    const struct {
        Vector2 point;
        Vector2 normal;
    } walls[] = {{{0, 4}, {1, 0}}, {{10, 4}, {-1, 0}}, {{5, 0}, {0, 1}}, {{5, 8}, {0, -1}}};
    // The walls come as left, right, bottom, top, each placed at the middle of its side with a
    // normal pointing into the box. For the 10 by 8 box the right wall is at (10, 4) and faces
    // (-1, 0).
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& wall = dynamic_cast<const BorderBody&>(*world.bodies()[i]);
        EXPECT_EQ(wall.position, walls[i].point) << i;
        EXPECT_EQ(wall.normal, walls[i].normal) << i;
    }
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_EQ(agents[0], world.bodies()[4].get());
    EXPECT_EQ(agents[1], world.bodies()[5].get());
    EXPECT_EQ(agents[0]->position, Vector2(5, 2));
    EXPECT_EQ(agents[1]->angle, 3.0);
    // build was called without controllers, and the agent still has one, a random walk.
    EXPECT_NE(dynamic_cast<RandomWalkController*>(&agents[1]->decisionMaker()), nullptr);
    EXPECT_EQ(dynamic_cast<const DiscBody&>(*world.bodies()[6]).radius, 0.3);
    EXPECT_EQ(dynamic_cast<const DiscBody&>(*world.bodies()[7]).radius, 0.4);
    EXPECT_EQ(dynamic_cast<const CapsuleBody&>(*world.bodies()[8]).halfLength, 0.5);
    // Names count from 1 within their own kind, not by position in the world.
    EXPECT_EQ(world.bodies()[8]->name, "capsule 1");
    EXPECT_EQ(dynamic_cast<const CapsuleBody&>(*world.bodies()[9]).halfLength, 0.25);
    EXPECT_EQ(world.bodies()[9]->name, "capsule 2");
}

TEST(SceneFileTest, ScatteredScenesLoadWriteBackExactlyAndRun) {
    for (int n : {50, 200, 1000, 2000, 5000}) {
        SCOPED_TRACE(n);
        const SceneFile file = SceneFile::load(scenes + "scattered-" + std::to_string(n) + ".txt");
        EXPECT_EQ(file.discs.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(file.agents.size(), 1u);
        EXPECT_TRUE(file.capsules.empty());
        EXPECT_EQ(file.width / file.height, 1.5);
        EXPECT_EQ(file.discs.front().radius, 0.1);

        std::ostringstream out;
        file.write(out);
        // Writing must keep every bit, since the reread scene is compared by sameBits and not
        // within a tolerance.
        expectSameNumbers(parse(out.str()), file);

        // The larger scenes are only read and written back; 50 and 200 discs are also run.
        if (n > 200) continue;
        World world;
        file.build(world, walk(3));
        ASSERT_EQ(world.bodies().size(), static_cast<std::size_t>(n) + 5);
        for (int i = 0; i < 200; ++i) world.step();
        // Four walls and one agent come first, so the discs start at 5. The check is on a disc's
        // centre, not its rim.
        for (std::size_t i = 5; i < world.bodies().size(); ++i) {
            const Vector2& p = world.bodies()[i]->position;
            ASSERT_TRUE(p.x > 0 && p.x < file.width && p.y > 0 && p.y < file.height) << i;
        }
    }
}

TEST(SceneFileTest, MissingFileIsNamed) {
    try {
        SceneFile::load(scenes + "no-such-scene.txt");
        FAIL() << "loaded a missing file";
    } catch (const FileFormatError& e) {
        EXPECT_EQ(e.file(), scenes + "no-such-scene.txt");
        EXPECT_EQ(e.line(), 0);
        EXPECT_NE(e.problem().find("cannot be opened"), std::string::npos);
    }
}

TEST(SceneFileTest, BadFilesNameTheLineAndTheProblem) {
    struct Case {
        std::string text;
        int line;
        std::string problem;
    };
    const Case cases[] = {
        {"", 0, "has no 'box' line"},
        {"# nothing\n\n", 0, "has no 'box' line"},
        {"disc 0.1 1 1\nbox 6 4\n", 1, "'disc' before the 'box' line"},
        {"box 6 4\nbox 6 4\n", 2, "a second 'box' line"},
        {"box 6\n", 1, "'box' takes 2 numbers (width height), found 1"},
        {"box 6 0\n", 1, "the box's height must be positive, not 0"},
        {"box -6 4\n", 1, "the box's width must be positive, not -6"},
        {"box 6 4\n\n# c\ndisk 0.1 1 1\n", 4, "unknown item 'disk'"},
        {"box 6 4\ndisc 0.1 1\n", 2, "'disc' takes 3 numbers (radius x y), found 2"},
        {"box 6 4\ndisc 0.1 1 1 1\n", 2, "found 4"},
        {"box 6 4\ndisc 0.1 1 one\n", 2, "y must be a finite number, not 'one'"},
        {"box 6 4\ndisc 0.1 nan 1\n", 2, "x must be a finite number, not 'nan'"},
        {"box 6 4\ndisc 0.1 1e400 1\n", 2, "not '1e400'"},
        {"box 6 4\ndisc 0.1 1,5 1\n", 2, "not '1,5'"},
        {"box 6 4\ndisc -0.1 1 1\n", 2, "a disc's radius must be positive, not -0.1"},
        {"box 6 4\ndisc 0 1 1\n", 2, "a disc's radius must be positive, not 0"},
        {"box 6 4\ndisc 0.5 0.4 2\n", 2, "the disc at (0.4, 2) with radius 0.5 does not fit in the box 6 x 4"},
        {"box 6 4\ndisc 0.1 3 3.95\n", 2, "does not fit in the box"},
        {"box 6 4\ndisc 0.1 7 2\n", 2, "does not fit in the box"},
        {"box 6 4\nagent 0.2 2 0\n", 2, "the agent's left disc"},
        {"box 6 4\nagent 3 3.8 1.5707963267948966\n", 2, "the agent's right disc"},
        {"box 6 4\nagent 3 2\n", 2, "'agent' takes 3 numbers (x y angle), found 2"},
        {"box 6 4\ncapsule 0.3 0.1 3 2\n", 2, "'capsule' takes 5 numbers (half-length radius x y angle), found 4"},
        {"box 6 4\ncapsule 0 0.1 3 2 0\n", 2, "a capsule's half-length must be positive"},
        {"box 6 4\ncapsule 0.3 -1 3 2 0\n", 2, "a capsule's radius must be positive"},
        {"box 6 4\ncapsule 0.3 0.1 5.7 2 0\n", 2, "the capsule's end"},
        {"box 6 4\ncapsule 0.3 0.1 3 0.35 1.5707963267948966\n", 2, "the capsule's end"},
    };
    for (const Case& c : cases) {
        try {
            parse(c.text);
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const FileFormatError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
            // The line number is left out of the prefix when it is 0.
            const std::string where =
                c.line > 0 ? "test.txt:" + std::to_string(c.line) + ": " : "test.txt: ";
            EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
        }
    }
}

TEST(SceneFileTest, CommentsTabsAndBodiesTouchingTheWallsAreAccepted) {
    // Indentation, tabs, a trailing comment, a plus sign, an exponent and a carriage return are
    // all taken. The first disc touches x = 0 and y = 4 exactly, so the fit test must allow
    // equality.
    const SceneFile file = parse(
        "# a scene\n"
        "box\t6 4   # the box\n"
        "  disc 0.5 0.5 3.5\n"
        "disc +0.25 5.75 0.25\r\n"
        "agent 3 2 -1e-3\n");
    ASSERT_EQ(file.discs.size(), 2u);
    EXPECT_EQ(file.discs[1].radius, 0.25);
    EXPECT_EQ(file.agents[0].angle, -1e-3);
}

TEST(SceneFileTest, CodeThatAssemblesASceneGetsTheSameChecks) {
    // Without a file there is no line to name, so these checks throw std::invalid_argument.
    EXPECT_THROW(SceneFile(0, 4), std::invalid_argument);
    SceneFile scene(6, 4);
    EXPECT_THROW(scene.addDisc(-1, 3, 2), std::invalid_argument);
    EXPECT_THROW(scene.addDisc(0.1, 3, 5), std::invalid_argument);
    EXPECT_THROW(scene.addCapsule(0.3, 0.1, 3, 2, std::nan("")), std::invalid_argument);
    EXPECT_THROW(scene.addAgent(6, 2, 0), std::invalid_argument);
    // A refused item is not left behind in the scene.
    EXPECT_TRUE(scene.discs.empty() && scene.capsules.empty() && scene.agents.empty());
}

// The rule is part of what a run means: the headless program, the window and
// Python derive the same seeds.
TEST(SceneFileTest, EachAgentOfARunGetsItsOwnWalkSeed) {
    struct Case {
        std::uint32_t runSeed;
        std::size_t index;
        std::uint32_t seed;
    };
    // The seed is runSeed + index * 2654435769 modulo 2^32, with a result of 0 replaced by 1. In
    // the last case the sum is 2654435769007, and taking away 618 * 2^32 leaves 145980079.
    const Case cases[] = {
        {1u, 0, 1u},                    // agent 0 keeps the run's seed
        {4294967295u, 0, 4294967295u},
        {1u, 1, 2654435770u},
        {1u, 2, 1013904243u},           // 1 + 2 * 2654435769 - 2^32
        {1640531527u, 1, 1u},           // the sum is 2^32: 0 would mean the clock
        {7u, 1000, 145980079u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.runSeed) + " agent " + std::to_string(c.index));
        EXPECT_EQ(SceneFile::agentSeed(c.runSeed, c.index), c.seed);
    }
}

}  // namespace orbilon
