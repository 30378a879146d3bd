#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>
#include "support/Refusal.h"
#include "support/StateBits.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;
constexpr std::size_t agentIndex = 4;

std::unique_ptr<Controller> walk(std::uint32_t seed) {
    return std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seed);
}

EpisodeStart shiftedWith(const SceneFile& scene, std::uint64_t seed) {
    EpisodeRandom random;
    random.seed(seed);
    return EpisodeStart::shifted(scene, random);
}

}  // namespace

// A start without moves is the scene itself: the program's world, bit for
// bit, before and after a seeded walk.
TEST(EpisodeStartTest, FixedStartIsTheSceneBitForBit) {
    const SceneFile files[] = {OrbilonWorld::scene(),
                               SceneFile::load(ORBILON_SOURCE_DIR "/scenes/orbilon.txt")};
    for (const SceneFile& file : files) {
        OrbilonWorld program(walk(5));
        World started;
        EpisodeStart(file).build(started, walk(5));
        EXPECT_EQ(stateBits(started), stateBits(program));
        for (int i = 0; i < 500; ++i) {
            program.step();
            started.step();
        }
        EXPECT_EQ(stateBits(started), stateBits(program));
    }
}

TEST(EpisodeStartTest, RefusesAScenesWithoutExactlyOneAgent) {
    SceneFile none(6.0, 4.0);
    none.addDisc(0.1, 3.0, 2.0);
    SceneFile two = OrbilonWorld::scene();
    two.addAgent(4.0, 3.0, 0.0);
    EXPECT_NE(refusal([&] { EpisodeStart{none}; }).find("exactly one agent, this one holds 0"),
              std::string::npos);
    EXPECT_NE(refusal([&] { EpisodeStart{two}; }).find("exactly one agent, this one holds 2"),
              std::string::npos);
    EpisodeRandom random;
    random.seed(1);
    EXPECT_NE(refusal([&] { EpisodeStart::shifted(two, random); }).find("holds 2"),
              std::string::npos);
}

// A drawn start of the program's scene moves each free body by at most 0.2
// and puts the agent elsewhere, with every body inside the box and apart
// from the others: the first step finds no contact at all.
TEST(EpisodeStartTest, ShiftedStartsKeepBodiesInsideAndApart) {
    const SceneFile scene = OrbilonWorld::scene();
    World original;
    scene.build(original);
    int agentsMoved = 0;
    int bodiesMoved = 0;
    for (std::uint64_t seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(seed);
        World world;
        const Agent& agent = shiftedWith(scene, seed).build(world, walk(1));
        ASSERT_EQ(world.bodies().size(), original.bodies().size());
        for (std::size_t i = agentIndex + 1; i < world.bodies().size(); ++i) {
            const Vector2 shift = world.bodies()[i]->position - original.bodies()[i]->position;
            EXPECT_LE(shift.length(), EpisodeStart::maxShift + 1e-12) << i;
            bodiesMoved += shift.length() > 0.0 ? 1 : 0;
        }
        agentsMoved += agent.position != original.bodies()[agentIndex]->position ? 1 : 0;
        EXPECT_NEAR(agent.axisLength(), Agent::sceneAxisLength, 1e-12);
        world.step();
        ASSERT_TRUE(world.contacts().empty());
    }
    EXPECT_EQ(agentsMoved, 300);
    EXPECT_GT(bodiesMoved, 300 * 7 / 2);
}

TEST(EpisodeStartTest, ShiftedStartIsReproducibleAndVariesWithTheSeed) {
    const auto startOf = [](std::uint64_t seed) {
        World world;
        shiftedWith(OrbilonWorld::scene(), seed).build(world, walk(3));
        return stateBits(world);
    };
    EXPECT_EQ(startOf(11), startOf(11));
    EXPECT_NE(startOf(11), startOf(12));
    World fixed;
    EpisodeStart(OrbilonWorld::scene()).build(fixed, walk(3));
    EXPECT_NE(startOf(11), stateBits(fixed));
}

// The documented draws, in a scene where every shift fits: one free disc
// far from the walls, so its shift is the first pair that is at most 0.2
// long; then the agent's midpoint and angle until its discs fit. The same
// on every compiler: each number is drawn in a statement of its own.
TEST(EpisodeStartTest, ShiftedStartTakesTheDocumentedDraws) {
    SceneFile scene(6.0, 4.0);
    scene.addAgent(1.0, 1.0, 0.0);
    scene.addDisc(0.3, 3.0, 2.0);
    const double margin = Agent::sceneDiscRadius + 0.002;
    for (std::uint64_t seed : {0u, 1u, 2u, 77u, 4096u}) {
        SCOPED_TRACE(seed);
        std::mt19937_64 g(seed);
        const auto u = [&g] { return static_cast<double>(g() >> 11) / 9007199254740992.0; };
        Vector2 shift;
        do {
            // Each y before its x.
            const double dy = (2.0 * u() - 1.0) * 0.2;
            shift = Vector2((2.0 * u() - 1.0) * 0.2, dy);
        } while (shift.length() > 0.2);
        const Vector2 disc = Vector2(3.0, 2.0) + shift;
        Vector2 mid;
        double angle = 0.0;
        for (bool fits = false; !fits;) {
            const double y = u() * 4.0;
            mid = Vector2(u() * 6.0, y);
            angle = u() * 2.0 * pi;
            const Vector2 half(std::cos(angle) * 0.3, std::sin(angle) * 0.3);
            fits = true;
            for (const Vector2& c : {mid - half, mid + half}) {
                fits = fits && c.x >= margin && c.y >= margin && c.x <= 6.0 - margin &&
                       c.y <= 4.0 - margin && (c - disc).length() > 0.3 + margin;
            }
        }

        World world;
        const Agent& agent = shiftedWith(scene, seed).build(world, walk(1));
        EXPECT_NEAR(world.bodies()[agentIndex + 1]->position.x, disc.x, 1e-15);
        EXPECT_NEAR(world.bodies()[agentIndex + 1]->position.y, disc.y, 1e-15);
        EXPECT_NEAR(agent.position.x, mid.x, 1e-12);
        EXPECT_NEAR(agent.position.y, mid.y, 1e-12);
        EXPECT_NEAR(std::remainder(agent.angle - angle, 2.0 * pi), 0.0, 1e-12);
    }
}

// When nothing fits, the scene's own poses stay: a disc wedged between the
// walls cannot move, and an agent with no room beside it keeps its pose.
TEST(EpisodeStartTest, ShiftedStartKeepsWhatCannotMove) {
    SceneFile scene(0.81, 1.0);
    scene.addAgent(0.405, 0.5, 0.0);
    scene.addDisc(0.404, 0.405, 0.5);  // overlaps the agent: it is not checked against it
    World world;
    const Agent& agent = shiftedWith(scene, 5).build(world, walk(1));
    World fixed;
    EpisodeStart(scene).build(fixed, walk(1));
    EXPECT_EQ(stateBits(world), stateBits(fixed));
    EXPECT_EQ(agent.position, Vector2(0.405, 0.5));
}

}  // namespace orbilon
