/*
 * Pins down the scene that OrbilonWorld builds and how it behaves once stepped. The first two
 * tests look at a fresh world; the others give it a seeded random walk, so that each run repeats,
 * and compare bodies before and after step(). Bodies are found by their index in world.bodies(),
 * so the building order is itself a tested rule that the helpers depend on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include "support/RecordingController.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;
// Four borders and the agent take indices 0 to 4, the free discs 5 to 10, and the capsule 11.
constexpr std::size_t firstFreeDisc = 5;
constexpr std::size_t freeDiscCount = 6;

std::unique_ptr<Controller> seeded(std::uint32_t seed) {
    // The sizes are 35 inputs and 5 outputs. Pass a nonzero seed: 0 would take the seed from the
    // clock and the run would not repeat.
    return std::make_unique<RandomWalkController>(35, 5, seed);
}

DiscBody& freeDisc(OrbilonWorld& world, std::size_t i) {
    // A cast to a reference throws std::bad_cast if the body is not a disc, so a changed building
    // order cannot go unnoticed. Keep i below freeDiscCount.
    return dynamic_cast<DiscBody&>(*world.bodies()[firstFreeDisc + i]);
}

}  // namespace

TEST(OrbilonWorldTest, BuildsTwelveBodiesInOrder) {
    OrbilonWorld world;
    // Must stop the test on failure, since the code below indexes up to 11.
    ASSERT_EQ(world.bodies().size(), 12u);
    EXPECT_EQ(world.stepCount(), 0u);
    const std::vector<std::string> names = {"left border", "right border", "bottom border",
                                            "upper border", "Orbilon", "", "", "", "", "", "",
                                            "capsule 1"};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(world.bodies()[i]->name, names[i]);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(dynamic_cast<BorderBody*>(&*world.bodies()[i]), nullptr) << i;
    // Compares addresses: agent() must refer to the body in the list, not to a copy.
    EXPECT_EQ(&world.agent(), dynamic_cast<Agent*>(&*world.bodies()[4]));
    for (std::size_t i = 0; i < freeDiscCount; ++i)
        EXPECT_NE(dynamic_cast<DiscBody*>(&*world.bodies()[firstFreeDisc + i]), nullptr) << i;
    EXPECT_NE(dynamic_cast<CapsuleBody*>(&*world.bodies()[11]), nullptr);

    auto& left = dynamic_cast<BorderBody&>(*world.bodies()[0]);
    auto& upper = dynamic_cast<BorderBody&>(*world.bodies()[3]);
    EXPECT_EQ(left.position, Vector2(0.0, 2.0));
    // Normals point into the box: +x from the left wall at x = 0, and down from the upper one at y
    // = 4.
    EXPECT_EQ(left.normal, Vector2(1.0, 0.0));
    EXPECT_EQ(upper.position, Vector2(3.0, 4.0));
    EXPECT_EQ(upper.normal, Vector2(0.0, -1.0));

    Agent& agent = world.agent();
    EXPECT_EQ(agent.leftDisc().position, Vector2(2.2, 1.5));
    EXPECT_EQ(agent.rightDisc().position, Vector2(2.8, 1.5));
    EXPECT_NE(dynamic_cast<RandomWalkController*>(&agent.decisionMaker()), nullptr);
}

TEST(OrbilonWorldTest, SceneNumbersAreSinglePrecisionLiteralsWidened) {
    OrbilonWorld world;
    struct Expected {
        double radius, x, y;
    };
    // 0.1f widened to double is 0.10000000149011612, which is not the double 0.1, so writing 0.1
    // in the scene would fail these exact comparisons. Values such as 0.25 and 2.5 are the same in
    // both precisions.
    const Expected discs[freeDiscCount] = {
        {0.10000000149011612, 5.0, 3.0},
        {0.20000000298023224, 0.4000000059604645, 0.6000000238418579},
        {0.10000000149011612, 0.800000011920929, 0.8999999761581421},
        {0.20000000298023224, 1.7000000476837158, 2.799999952316284},
        {0.25, 4.699999809265137, 2.5},
        {0.10000000149011612, 3.5, 1.0},
    };
    for (std::size_t i = 0; i < freeDiscCount; ++i) {
        SCOPED_TRACE(i);
        DiscBody& disc = freeDisc(world, i);
        EXPECT_EQ(disc.radius, discs[i].radius);
        EXPECT_EQ(disc.position, Vector2(discs[i].x, discs[i].y));
        // Radius squared times 20 times pi, multiplied from left to right, since another order may
        // round differently. A radius of 0.25 gives 1.25 * pi, about 3.93.
        EXPECT_EQ(disc.mass(), discs[i].radius * discs[i].radius * 20.0 * pi);
        EXPECT_EQ(disc.sensorCount, 0);
        EXPECT_EQ(disc.sensorScale, 0.5);
    }
    // Disc 2 is not quite 0.4 from the left wall.
    EXPECT_EQ(freeDisc(world, 1).position.x - world.bodies()[0]->position.x, 0.4000000059604645);

    auto& capsule = dynamic_cast<CapsuleBody&>(*world.bodies()[11]);
    EXPECT_EQ(capsule.halfLength, 0.30000001192092896);
    EXPECT_EQ(capsule.radius, 0.10000000149011612);
    EXPECT_EQ(capsule.position, Vector2(3.0, 2.200000047683716));
    // Ten degrees in radians at full double precision, unlike the lengths above.
    EXPECT_EQ(capsule.angle, 0.17453292519943295);
    EXPECT_EQ(capsule.sensorCount, 0);
}

TEST(OrbilonWorldTest, FirstStepFindsNoContactAndOnlyTheSpringActs) {
    OrbilonWorld world(seeded(3));
    std::vector<Vector2> before;
    for (const auto& body : world.bodies()) before.push_back(body->position);
    world.step();
    EXPECT_TRUE(world.contacts().empty());
    EXPECT_EQ(world.stepCount(), 1u);

    Agent& agent = world.agent();
    // The agent's discs start 0.6 apart on a level line and are pushed outwards along it, so x
    // changes and y stays exactly 1.5.
    EXPECT_LT(agent.leftDisc().position.x, 2.2);
    EXPECT_GT(agent.rightDisc().position.x, 2.8);
    EXPECT_EQ(agent.leftDisc().position.y, 1.5);
    for (std::size_t i = 0; i < world.bodies().size(); ++i) {
        // The agent is the one body expected to move; the others must match exactly.
        if (i == OrbilonWorld::agentIndex) continue;
        EXPECT_EQ(world.bodies()[i]->position, before[i]) << i;
    }
}

TEST(OrbilonWorldTest, FreeDiscsStayPutUntilTouchedAndReportNoCell) {
    OrbilonWorld world(seeded(11));
    std::vector<Vector2> start;
    std::vector<bool> touched(freeDiscCount, false);
    for (std::size_t i = 0; i < freeDiscCount; ++i) start.push_back(freeDisc(world, i).position);
    int everTouched = 0;
    for (int step = 0; step < 20000; ++step) {
        world.step();
        for (const ContactPair& pair : world.contacts()) {
            for (std::size_t i = 0; i < freeDiscCount; ++i) {
                Body* disc = &freeDisc(world, i);
                // The disc may be on either side of the pair, so both points are examined.
                for (const ContactPoint* p : {&pair.first, &pair.second}) {
                    if (p->body != disc) continue;
                    EXPECT_EQ(p->cell, -1);
                    // Counts before setting the flag, so each disc adds at most one however often
                    // it is hit.
                    if (!touched[i]) ++everTouched;
                    touched[i] = true;
                }
            }
        }
        // Runs after this step's contacts are noted, because a disc may already move in the step
        // that touches it.
        for (std::size_t i = 0; i < freeDiscCount; ++i) {
            if (!touched[i]) {
                ASSERT_EQ(freeDisc(world, i).position, start[i]) << i << " " << step;
            }
        }
    }
    // The wandering agent reaches some of them.
    EXPECT_GT(everTouched, 0);
}

TEST(OrbilonWorldTest, DefaultControllerMovesAndTurnsTheAgent) {
    OrbilonWorld world(seeded(5));
    Agent& agent = world.agent();
    double travelled = 0.0;
    double turned = 0.0;
    Vector2 lastPosition = agent.position;
    double lastAngle = agent.angle;
    for (int step = 0; step < 5000; ++step) {
        world.step();
        // Adds up the length of every step, so a path that circles back still counts in full.
        travelled += (agent.position - lastPosition).length();
        double turn = std::fabs(agent.angle - lastAngle);
        // Takes the shorter way round, since the angle may wrap. From 0.1 to 6.2 the plain
        // difference is 6.1, but the turn is only about 0.18.
        turned += std::min(turn, 2 * pi - turn);
        lastPosition = agent.position;
        lastAngle = agent.angle;
    }
    EXPECT_GT(travelled, 1.0);
    EXPECT_GT(turned, pi);
}

}  // namespace orbilon
