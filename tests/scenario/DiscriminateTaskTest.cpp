#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/ModelConstants.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/DiscriminateTask.h>
#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/TaskWorld.h>
#include "support/RecordingController.h"
#include "support/StateBits.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double degree = pi / 180.0;
// The eye's field: 105 degrees around forward.
constexpr double halfField = 52.5 * degree;
constexpr std::size_t objectIndex = 5;

// What the start should be, drawn from a generator of the test's own.
struct Draws {
    double delta;
    double x;
    double y;
    bool disc;
    double axisAngle;
    std::uint64_t sixth;  // the draw after the five
};

Draws documented(std::uint64_t seed) {
    std::mt19937_64 g(seed);
    const auto u = [&g] { return static_cast<double>(g() >> 11) / 9007199254740992.0; };
    Draws d;
    d.delta = (2.0 * u() - 1.0) * (15.0 * degree);
    d.x = 3.0 + 2.0 * u();
    d.y = 1.0 + 2.0 * u();
    d.disc = u() < 0.5;
    d.axisAngle = pi * u();
    d.sixth = g();
    return d;
}

EpisodeStart drawn(std::uint64_t seed) {
    EpisodeRandom random;
    random.seed(seed);
    return DiscriminateTask().drawStart(random, OrbilonWorld::scene());
}

// Drives off and the spring's rest length the axis's own 0.6: after the
// first step, whose spring still has the rest length of a new agent, nothing
// moves the agent.
const std::vector<float> standStill{0.5f, 0.5f, 0.5f, 0.5f, 0.75f};
// Both drives full ahead, the spring at rest: straight along +x when facing it.
const std::vector<float> fullAhead{1.0f, 0.0f, 1.0f, 0.0f, 0.75f};

double wrapped(double a) {
    while (a <= -pi) a += 2.0 * pi;
    while (a > pi) a -= 2.0 * pi;
    return a;
}

// The directions from `eye` that meet the object, relative to `forward`.
struct Sight {
    double low;
    double high;
};

Sight sight(const Vector2& eye, double forward, const Body& object) {
    const auto circle = [&](const Vector2& c, double r) {
        const Vector2 d = c - eye;
        const double bearing = wrapped(std::atan2(d.y, d.x) - forward);
        const double half = std::asin(r / d.length());
        return std::pair<double, double>(bearing - half, bearing + half);
    };
    if (auto* capsule = dynamic_cast<const CapsuleBody*>(&object)) {
        // The capsule's outline touches every line from outside at an end circle.
        const Vector2 h(std::cos(capsule->angle) * capsule->halfLength,
                        std::sin(capsule->angle) * capsule->halfLength);
        const auto a = circle(capsule->position + h, capsule->radius);
        const auto b = circle(capsule->position - h, capsule->radius);
        return {std::min(a.first, b.first), std::max(a.second, b.second)};
    }
    const auto a = circle(object.position, static_cast<const DiscBody&>(object).radius);
    return {a.first, a.second};
}

// Whether the step's contact list pairs one of the agent's discs with `object`.
bool agentMeets(const World& world, const Agent& agent, const Body& object) {
    const auto isAgentDisc = [&](const Body* b) {
        return b == &agent.leftDisc() || b == &agent.rightDisc();
    };
    for (const ContactPair& pair : world.contacts()) {
        if (!pair.twoSided) continue;
        if ((isAgentDisc(pair.first.body) && pair.second.body == &object) ||
            (isAgentDisc(pair.second.body) && pair.first.body == &object))
            return true;
    }
    return false;
}

// A trial of the test's own: the agent where the task puts it, by default
// facing +x (its right disc at (1, 1.7), its left at (1, 2.3)), and one object.
EpisodeStart trial(bool disc, double x, double y, double axisAngle = 0.0,
                   double agentAngle = -pi / 2.0) {
    SceneFile scene(OrbilonWorld::width, OrbilonWorld::height);
    scene.addAgent(DiscriminateTask::agentX, DiscriminateTask::agentY, agentAngle);
    if (disc)
        scene.addDisc(DiscriminateTask::discRadius, x, y);
    else
        scene.addCapsule(DiscriminateTask::capsuleHalfLength, DiscriminateTask::capsuleRadius, x, y,
                         axisAngle);
    return EpisodeStart(scene);
}

}  // namespace

TEST(DiscriminateTaskTest, DrawsTheDocumentedStartFromTheSeed) {
    const std::uint64_t seeds[] = {0, 1, 2, 3, 42, 1234567, std::uint64_t{1} << 63,
                                   std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t seed : seeds) {
        SCOPED_TRACE(seed);
        const Draws d = documented(seed);
        EpisodeRandom random;
        random.seed(seed);
        // The scene handed in is not the task's: it brings its own.
        const EpisodeStart start = DiscriminateTask().drawStart(random, OrbilonWorld::scene());
        EXPECT_EQ(random.next(), d.sixth) << "five draws, whatever the object";

        const SceneFile& scene = start.scene();
        EXPECT_EQ(scene.width, 6.0);
        EXPECT_EQ(scene.height, 4.0);
        ASSERT_EQ(scene.agents.size(), 1u);
        EXPECT_EQ(scene.agents[0].x, 1.0);
        EXPECT_EQ(scene.agents[0].y, 2.0);
        EXPECT_EQ(scene.agents[0].angle, d.delta - pi / 2.0);
        ASSERT_EQ(scene.discs.size(), d.disc ? 1u : 0u);
        ASSERT_EQ(scene.capsules.size(), d.disc ? 0u : 1u);
        if (d.disc) {
            EXPECT_EQ(scene.discs[0].radius, 0.2);
            EXPECT_EQ(scene.discs[0].x, d.x);
            EXPECT_EQ(scene.discs[0].y, d.y);
        } else {
            EXPECT_EQ(scene.capsules[0].halfLength, 0.2);
            EXPECT_EQ(scene.capsules[0].radius, 0.1);
            EXPECT_EQ(scene.capsules[0].x, d.x);
            EXPECT_EQ(scene.capsules[0].y, d.y);
            EXPECT_EQ(scene.capsules[0].angle, d.axisAngle);
        }

        World world;
        const Agent& agent = start.build(world, RecordingController::answering(standStill));
        ASSERT_EQ(world.bodies().size(), objectIndex + 1);
        EXPECT_EQ(world.bodies()[objectIndex]->position, Vector2(d.x, d.y));
        EXPECT_NEAR((agent.rightDisc().position - agent.leftDisc().position).length(), 0.6, 1e-15);
        EXPECT_NEAR(agent.position.x, 1.0, 1e-15);
        EXPECT_NEAR(agent.position.y, 2.0, 1e-15);
        // Forward, a quarter turn counter-clockwise from the axis, is delta from +x.
        EXPECT_NEAR(-agent.sinAngle(), std::cos(d.delta), 1e-15);
        EXPECT_NEAR(agent.cosAngle(), std::sin(d.delta), 1e-15);
    }
}

TEST(DiscriminateTaskTest, SameSeedSameEpisodeBitForBitOtherSeedsDiffer) {
    const auto run = [](std::uint64_t seed) {
        World world;
        drawn(seed).build(world, RecordingController::answering({0.9f, 0.1f, 0.7f, 0.0f, 0.9f}));
        std::vector<std::vector<std::uint64_t>> states{stateBits(world)};
        for (int i = 0; i < 40; ++i) world.step();
        states.push_back(stateBits(world));
        return states;
    };
    std::vector<std::vector<std::uint64_t>> starts;
    for (std::uint64_t seed : {0u, 1u, 2u, 99u}) {
        const auto first = run(seed);
        EXPECT_EQ(first, run(seed)) << seed;
        for (const auto& other : starts) EXPECT_NE(first[0], other) << seed;
        starts.push_back(first[0]);
    }
}

// Over many seeds: about half the objects are discs, the agent and the
// object start apart (the first step finds no contact at all), and the
// object lies in both eyes' fields around the agent's forward direction.
// (The eyes look along it from the first integration on: until then a new
// agent's discs, and so its eyes, keep the angle 0.)
//
// The whole object is in both fields for each of the first 100,000 seeds,
// by 0.028 degrees at the least, but not everywhere: with delta turning away
// from an object near (3, 1) or (3, 3), a capsule lying across the line of
// sight can reach up to 1.4 degrees beyond a field's edge (30 starts in the
// first ten million seeds, the first at seed 299139).
TEST(DiscriminateTaskTest, StartsApartWithTheObjectInBothEyesFields) {
    constexpr int seeds = 20000;
    int discs = 0;
    for (int seed = 0; seed < seeds; ++seed) {
        SCOPED_TRACE(seed);
        World world;
        const Agent& agent = drawn(static_cast<std::uint64_t>(seed)).build(world, RecordingController::answering(standStill));
        const Body& object = *world.bodies()[objectIndex];
        discs += dynamic_cast<const DiscBody*>(&object) != nullptr ? 1 : 0;

        const double forward = agent.angle + pi / 2.0;
        for (const DiscBody* eye : {&agent.leftDisc(), &agent.rightDisc()}) {
            const Sight s = sight(eye->position, forward, object);
            ASSERT_GE(s.low, -halfField);
            ASSERT_LE(s.high, halfField);
        }
        world.step();
        ASSERT_TRUE(world.contacts().empty());
    }
    // Binomial(20000, 1/2): a standard deviation of about 71.
    EXPECT_NEAR(discs, seeds / 2, 350);
}

// A scripted agent driving straight ahead meets an object placed ahead of
// one of its discs: a disc is caught, a capsule touched; either way the
// episode ends at the first step whose contact list pairs them.
TEST(DiscriminateTaskTest, DrivingIntoTheObjectDecidesAtTheFirstContact) {
    struct Case {
        const char* what;
        bool disc;
        double y;  // 1.7 ahead of the right disc, 2.3 of the left
        double axisAngle;
        bool success;
    };
    const Case cases[] = {
        {"disc ahead of the right disc", true, 1.7, 0.0, true},
        {"disc ahead of the left disc", true, 2.3, 0.0, true},
        {"capsule across, ahead of the right disc", false, 1.7, pi / 2.0, false},
        {"capsule end-on, ahead of the left disc", false, 2.3, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EpisodeStart start = trial(c.disc, 2.5, c.y, c.axisAngle);
        TaskWorld episode(std::make_unique<DiscriminateTask>(), start, RecordingController::answering(fullAhead));
        // The same trial without the task, to find the first contact.
        World plain;
        const Agent& agent = start.build(plain, RecordingController::answering(fullAhead));
        const Body& object = *plain.bodies()[objectIndex];
        std::uint64_t firstContact = 0;
        for (std::uint64_t step = 1; step <= DiscriminateTask::trialSteps && firstContact == 0; ++step) {
            plain.step();
            if (agentMeets(plain, agent, object)) firstContact = step;
        }
        ASSERT_GT(firstContact, 1u);

        double before = 0.0;
        while (!episode.ended() && episode.steps() < DiscriminateTask::trialSteps) {
            episode.step();
            if (!episode.ended()) before += std::fabs(episode.lastReward());
        }
        EXPECT_EQ(episode.steps(), firstContact);
        EXPECT_EQ(stateBits(episode), stateBits(plain));
        const TaskOutcome outcome = episode.outcome();
        EXPECT_TRUE(outcome.judged);
        EXPECT_EQ(outcome.success, c.success);
        EXPECT_EQ(outcome.object, c.disc ? "disc" : "capsule");
        EXPECT_EQ(before, 0.0) << "no reward before the last step";
        EXPECT_EQ(episode.lastReward(), c.success ? 1.0 : 0.0);
    }
}

// An object within the contact tolerance of an agent disc that stands still
// is met in the first step although the contact pushes with no force; just
// beyond the tolerance it is never met.
TEST(DiscriminateTaskTest, ContactWithinTheToleranceDecidesWhateverTheForce) {
    struct Case {
        bool disc;
        double gap;
        std::uint64_t endStep;
        bool success;
    };
    const double tol = contactTolerance;
    const Case cases[] = {
        {true, 0.9 * tol, 1, true},
        {false, 0.9 * tol, 1, false},
        {true, 1.1 * tol, DiscriminateTask::trialSteps, false},
        {false, 1.1 * tol, DiscriminateTask::trialSteps, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.disc ? "disc" : "capsule") + " at a gap of " +
                     std::to_string(c.gap));
        // Facing +y, so that the spring's first push along the axis (x) is
        // square to the contact: ahead of the right disc (1.3, 2), a capsule
        // lying across.
        const double reach = Agent::sceneDiscRadius + (c.disc ? DiscriminateTask::discRadius
                                                              : DiscriminateTask::capsuleRadius);
        const EpisodeStart start = trial(c.disc, 1.3, 2.0 + reach + c.gap, 0.0, 0.0);
        TaskWorld episode(std::make_unique<DiscriminateTask>(), start, RecordingController::answering(standStill));
        const Body& object = *episode.bodies()[objectIndex];
        episode.step();
        const bool met = agentMeets(episode, episode.agent(), object);
        EXPECT_EQ(met, c.endStep == 1);
        for (const ContactPair& pair : episode.contacts()) EXPECT_EQ(pair.force, 0.0);
        while (!episode.ended() && episode.steps() < 2 * DiscriminateTask::trialSteps) episode.step();
        EXPECT_EQ(episode.steps(), c.endStep);
        EXPECT_EQ(episode.outcome().success, c.success);
    }
}

// Standing still scores exactly the share of capsules: every capsule is
// avoided, every disc missed, each after the whole trial.
TEST(DiscriminateTaskTest, StandingStillAvoidsCapsulesAndMissesDiscs) {
    int successes = 0;
    int capsules = 0;
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        SCOPED_TRACE(seed);
        // Drive commands equal, the spring at its full length: only the axis stretches.
        TaskWorld episode(std::make_unique<DiscriminateTask>(), drawn(seed),
                          RecordingController::answering({0.3f, 0.3f, 0.8f, 0.8f, 1.0f}));
        double rewards = 0.0;
        while (!episode.ended() && episode.steps() < 2 * DiscriminateTask::trialSteps) {
            episode.step();
            rewards += episode.lastReward();
        }
        const TaskOutcome outcome = episode.outcome();
        const bool capsule = outcome.object == "capsule";
        EXPECT_EQ(episode.steps(), std::uint64_t{DiscriminateTask::trialSteps});
        EXPECT_EQ(outcome.success, capsule);
        capsules += capsule ? 1 : 0;
        successes += outcome.success ? 1 : 0;
        if (capsule) {
            EXPECT_EQ(rewards, 1.0);
        } else {
            EXPECT_GE(rewards, 0.0);
            EXPECT_LT(rewards, 0.5);
        }
    }
    EXPECT_EQ(successes, capsules);
    EXPECT_GT(capsules, 0);
    EXPECT_LT(capsules, 60);
}

// A disc missed earns part of the half of a catch by how near the agent came.
TEST(DiscriminateTaskTest, AMissedDiscEarnsLessThanACatchByHowNearItCame) {
    // Ahead of the right disc but held still, and passed by at a distance.
    TaskWorld still(std::make_unique<DiscriminateTask>(), trial(true, 2.5, 1.7), RecordingController::answering(standStill));
    TaskWorld passing(std::make_unique<DiscriminateTask>(), trial(true, 2.5, 1.0), RecordingController::answering(fullAhead));
    for (TaskWorld* episode : {&still, &passing}) {
        while (!episode->ended() && episode->steps() < 2 * DiscriminateTask::trialSteps) episode->step();
        EXPECT_EQ(episode->steps(), std::uint64_t{DiscriminateTask::trialSteps});
        EXPECT_FALSE(episode->outcome().success);
    }
    EXPECT_EQ(still.lastReward(), 0.0);
    EXPECT_GT(passing.lastReward(), 0.0);
    EXPECT_LT(passing.lastReward(), 0.5);
}

}  // namespace orbilon
