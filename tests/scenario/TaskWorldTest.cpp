/*
 * Drives whole episodes of the three tasks step by step and checks their rewards, ends and
 * outcomes. The forward and explore rewards are worked out again from the agent's position and
 * compared after each step. For the discriminate task a second rollout, written out by hand, runs
 * in lockstep with an episode that decides before each step, and the two must agree bit for bit.
 * Both start from the same drawn start and from copies of one controller, so any difference comes
 * from the order in which observing, deciding and stepping happen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/DiscriminateTask.h>
#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/ExternalController.h>
#include <orbilon/scenario/ExploreTask.h>
#include <orbilon/scenario/ForwardTask.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/TaskWorld.h>
#include "support/RecordingController.h"
#include "support/StateBits.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;

// Right drive ahead, left drive slower: a wide left turn round the box.
const std::vector<float> turning{1.0f, 0.0f, 0.6f, 0.0f, 0.9f};

}  // namespace

TEST(TaskWorldTest, AnEndedEpisodeStepsNoMore) {
    // Straight at a disc ahead of the right disc: caught within a few seconds.
    SceneFile scene(OrbilonWorld::width, OrbilonWorld::height);
    // With the heading taken as (-sin, cos) of the angle, -pi/2 points along +x. The right-hand
    // side is then towards lower y, which is why the disc sits at y = 1.7 and not at the agent's
    // own 2.0.
    scene.addAgent(1.0, 2.0, -pi / 2.0);
    scene.addDisc(0.2, 2.0, 1.7);
    TaskWorld episode(std::make_unique<DiscriminateTask>(), EpisodeStart(scene),
                      RecordingController::answering({1.0f, 0.0f, 1.0f, 0.0f, 0.75f}));
    while (!episode.ended() && episode.steps() < 1000) episode.step();
    // The loop also stops at 1000 steps, so this tells a real end from a run that merely hit the
    // limit.
    ASSERT_TRUE(episode.ended());
    const std::uint64_t steps = episode.steps();
    const std::uint32_t worldSteps = episode.stepCount();
    const double reward = episode.lastReward();
    const auto state = stateBits(episode);
    EXPECT_EQ(worldSteps, steps);
    // Stepping on after the end must be harmless: the counters, the last reward and every bit of
    // the state have to stay as they were saved above.
    for (int i = 0; i < 5; ++i) episode.step();
    EXPECT_TRUE(episode.ended());
    EXPECT_EQ(episode.steps(), steps);
    EXPECT_EQ(episode.stepCount(), worldSteps);
    EXPECT_EQ(episode.lastReward(), reward);
    EXPECT_EQ(stateBits(episode), state);
    EXPECT_TRUE(episode.outcome().success);
}

// The forward reward of each step is the midpoint's advance along the
// heading it had before the step.
TEST(TaskWorldTest, ForwardRewardIsTheAdvanceAlongTheHeadingBeforeTheStep) {
    TaskWorld episode(std::make_unique<ForwardTask>(false), EpisodeStart(OrbilonWorld::scene()),
                      RecordingController::answering(turning));
    EXPECT_EQ(episode.steps(), 0u);
    EXPECT_EQ(episode.lastReward(), 0.0);
    double total = 0.0;
    for (std::uint64_t n = 1; n <= 300; ++n) {
        const Agent& agent = episode.agent();
        // Position and heading are copied before the step, because agent refers to the live body
        // that the step moves and turns. At angle 0 the heading is (0, 1), so only a gain in y
        // would count.
        const Vector2 before = agent.position;
        const Vector2 heading(-agent.sinAngle(), agent.cosAngle());
        episode.step();
        const Vector2 advance = agent.position - before;
        EXPECT_DOUBLE_EQ(episode.lastReward(), advance.dot(heading)) << n;
        EXPECT_EQ(episode.steps(), n);
        total += episode.lastReward();
        EXPECT_FALSE(episode.ended());
    }
    EXPECT_GT(total, 1.0);  // it went somewhere
    EXPECT_FALSE(episode.outcome().judged);
}

// The explore rewards add up to the number of grid cells the midpoint
// entered after the one it started in, which it comes back to.
TEST(TaskWorldTest, ExploreRewardsCountTheNewCellsEntered) {
    SceneFile scene(OrbilonWorld::width, OrbilonWorld::height);
    // In cells of 0.25 this start lies in cell (12, 8), as 3.1 / 0.25 = 12.4 and 2.1 / 0.25 = 8.4.
    scene.addAgent(3.1, 2.1, 0.0);
    TaskWorld episode(std::make_unique<ExploreTask>(false), EpisodeStart(scene),
                      RecordingController::answering(turning));
    const auto cellOf = [](const Vector2& p) {
        // Rounding down keeps cells equally wide on both sides of zero: -0.1 falls in cell -1,
        // where a bare cast would put it in cell 0.
        return std::make_pair(static_cast<int>(std::floor(p.x / 0.25)),
                              static_cast<int>(std::floor(p.y / 0.25)));
    };
    const std::pair<int, int> start = cellOf(episode.agent().position);
    // The starting cell counts as visited from the outset, so entering it again earns nothing and
    // the total is one less than the size of the set.
    std::set<std::pair<int, int>> visited{start};
    double total = 0.0;
    int returns = 0;
    for (int n = 0; n < 1500; ++n) {
        episode.step();
        returns += cellOf(episode.agent().position) == start ? 1 : 0;
        const bool isNew = visited.insert(cellOf(episode.agent().position)).second;
        EXPECT_EQ(episode.lastReward(), isNew ? 1.0 : 0.0) << n;
        total += episode.lastReward();
    }
    EXPECT_EQ(total, static_cast<double>(visited.size() - 1));
    EXPECT_GT(total, 10.0);
    EXPECT_GT(returns, 0);
}

namespace {

const std::string ctrnnFile = ORBILON_SOURCE_DIR "/controllers/discriminate-ctrnn.txt";

// The generator is seeded afresh on each call, so a start depends on the seed and not on the cases
// run before it.
EpisodeStart discriminateStart(std::uint64_t seed) {
    EpisodeRandom random;
    random.seed(seed);
    return DiscriminateTask().drawStart(random, OrbilonWorld::scene());
}

// Copies the states out so that they compare by value. A controller that has no neuron states
// gives an empty vector, which equals that of another such controller.
std::vector<double> neuronsOf(const Controller& controller) {
    const double* states = controller.neuronStates();
    return states ? std::vector<double>(states, states + controller.neuronCount()) : std::vector<double>{};
}

// An environment's rollout written out by hand: the agent driven from
// outside, the first observation from a trial step thrown away, the action
// given before each step.
struct HandRollout {
    HandRollout(const EpisodeStart& start, std::unique_ptr<Controller> decider_)
        : world(std::make_unique<DiscriminateTask>(), start,
                std::make_unique<ExternalController>(Agent::inputCount, Agent::outputCount)),
          decider(std::move(decider_)) {
        // The trial is a world of its own, so the real one still stands at step 0 once the first
        // observation is known. The inputs are copied into obs because the trial and its agent go
        // away when the constructor returns.
        World trial;
        const Agent& seeing = start.build(trial, std::make_unique<Controller>(Agent::inputCount, Agent::outputCount));
        trial.step();
        obs = seeing.inputs();
        decider->resetState();
    }
    // The order matters: the action for step n is decided from the observation left by step n - 1,
    // and obs is renewed only after the world has moved.
    void step() {
        decider->receive(obs.data(), obs.size());
        decider->compute();
        world.agent().act(decider->outputs.data());
        world.step();
        obs = world.agent().inputs();
    }

    TaskWorld world;
    std::unique_ptr<Controller> decider;
    std::vector<float> obs;
};

}  // namespace

// The window's episode is judged against the environment's: every step's
// world, reward and decider state must be the same bits, lesioned or not.
TEST(TaskWorldTest, DecidingBeforeEachStepIsTheEnvironmentsRollout) {
    struct Case {
        std::uint64_t seed;
        Lesion lesion;
        // Where orbilon.Env's rollout of this controller catches the disc, or 0.
        std::uint64_t caughtAt;
    };
    // The third case repeats the start of the first with a lesion. A 0 leaves out only the check
    // of the catch at the end; the comparison of the two rollouts runs for every case.
    const std::vector<Case> cases = {
        {1, Lesion(), 255},
        {2, Lesion(), 0},
        {1, Lesion::parse("left-eye,30", "2=0.5"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SCOPED_TRACE(c.lesion.describe());
        const EpisodeStart start = discriminateStart(c.seed);
        std::unique_ptr<ParametricController> controller = ParametricController::load(ctrnnFile);
        // The lesion is set before the copies are made, so both rollouts carry it. Each gets its
        // own copy because the neuron states change as a controller computes.
        controller->setLesion(c.lesion);
        HandRollout expected(start, controller->copy());
        TaskWorld episode(std::make_unique<DiscriminateTask>(), start, controller->copy(),
                          TaskWorld::Deciding::beforeEachStep);
        ASSERT_NE(episode.decider(), nullptr);
        EXPECT_EQ(episode.decider()->lesion(), c.lesion);
        EXPECT_EQ(episode.observation(), expected.obs);
        EXPECT_EQ(stateBits(episode), stateBits(expected.world));
        constexpr std::uint64_t limit = 1000;
        while (!expected.world.ended() && expected.world.steps() < limit) {
            // Saved first, since expected.step() overwrites obs with the next observation, while
            // received() is compared with the one this step's decision was made from.
            const std::vector<float> handed = expected.obs;
            expected.step();
            episode.step();
            ASSERT_EQ(stateBits(episode), stateBits(expected.world)) << "step " << episode.steps();
            const double rewards[2] = {episode.lastReward(), expected.world.lastReward()};
            // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different, and a NaN
            // matches only the same bits.
            ASSERT_EQ(std::memcmp(&rewards[0], &rewards[1], sizeof(double)), 0);
            ASSERT_EQ(episode.received(), handed);
            ASSERT_EQ(episode.decider()->inputs, expected.decider->inputs);
            ASSERT_EQ(neuronsOf(*episode.decider()), neuronsOf(*expected.decider));
            ASSERT_EQ(episode.observation(), expected.obs);
        }
        EXPECT_EQ(episode.ended(), expected.world.ended());
        EXPECT_EQ(episode.outcome().success, expected.world.outcome().success);
        EXPECT_EQ(episode.outcome().object, expected.world.outcome().object);
        if (c.caughtAt != 0) {
            EXPECT_EQ(episode.steps(), c.caughtAt);
            EXPECT_TRUE(episode.outcome().success);
            EXPECT_EQ(episode.outcome().object, "disc");
        }
        // The agent's own controller only senses: the lesion is the decider's.
        EXPECT_TRUE(episode.agent().decisionMaker().lesion().empty());
        EXPECT_FALSE(episode.agent().decisionMaker().decides());
    }
}

TEST(TaskWorldTest, ADeciderOutsideTheUnitRangeIsRefused) {
    TaskWorld episode(std::make_unique<DiscriminateTask>(), discriminateStart(1),
                      RecordingController::answering({1.0f, 0.0f, 1.5f, 0.0f, 0.5f}), TaskWorld::Deciding::beforeEachStep);
    // The third output, 1.5, lies above 1. Building the episode is outside the check, so the
    // refusal has to come from the step that uses the output.
    EXPECT_THROW(episode.step(), std::domain_error);
}

}  // namespace orbilon
