// One episode of a task in the window: the task's own scene drawn from the
// seed, the outcome in the status bar when it ends, the window paused
// there, and Reset showing the same episode again.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "GuiWait.h"
#include "SessionFrame.h"
#include <orbilon/app/AgentSenses.h>
#include <orbilon/app/CommandId.h>
#include <orbilon/app/EpisodeWorld.h>
#include <orbilon/app/OrbilonSceneView.h>
#include <orbilon/app/StatusReadouts.h>
#include <orbilon/model/StateBuffer.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/TaskWorld.h>

namespace orbilon {

namespace {

const std::string forwardFile = ORBILON_SOURCE_DIR "/controllers/forward.txt";

std::vector<double> stateOf(const World& world) {
    StateBuffer buffer;
    world.saveState(buffer);
    return buffer.numbers();
}

// The episode run apart from the window, as an environment runs it.
struct Episode {
    explicit Episode(std::uint64_t seed, const std::string& controllerFile = forwardFile,
                     const Lesion& lesion = Lesion()) {
        std::unique_ptr<Task> task = Task::named("discriminate");
        EpisodeRandom random;
        random.seed(seed);
        const EpisodeStart start = task->drawStart(random, OrbilonWorld::scene());
        std::unique_ptr<ParametricController> controller = ParametricController::load(controllerFile);
        controller->setLesion(lesion);
        world = std::make_unique<TaskWorld>(std::move(task), start, std::move(controller),
                                            TaskWorld::Deciding::beforeEachStep);
        startState = stateOf(*world);
        while (!world->ended() && world->steps() < EpisodeWorld::defaultStepLimit) world->step();
    }
    std::string outcome() const { return OrbilonSceneView::outcomeText(world->outcome(), world->steps(), 0.0); }

    std::unique_ptr<TaskWorld> world;
    std::vector<double> startState;
};

const std::string ctrnnFile = ORBILON_SOURCE_DIR "/controllers/discriminate-ctrnn.txt";

std::vector<std::string> words(std::uint64_t seed, const std::string& controllerFile = forwardFile) {
    return {"--task", "discriminate", "--seed", std::to_string(seed), "--controller", controllerFile};
}

wxString outcomeOf(SessionFrame& window) { return window.statusText(StatusReadouts::outcomeField); }

}  // namespace

// Going straight ahead catches some discs and misses others, touches some
// capsules and passes others by: these seeds show every outcome. An episode's
// seed is any an environment takes, 0 and those of a study's report set
// (from 2^32) too.
TEST(TaskFrame, TheEpisodeRunsToItsOutcomeThenPausesAndResetShowsItAgain) {
    std::set<std::string> seen;
    for (std::uint64_t seed : {1ull, 2ull, 5ull, 13ull, 0ull, 4294967296ull}) {
        SCOPED_TRACE(seed);
        const Episode expected(seed);
        SessionFrame window(words(seed));
        // The task's scene: the walls, the agent and one object.
        EXPECT_EQ(window.world->bodies().size(), 6u);
        EXPECT_EQ(window.state(), expected.startState);

        window.start();
        EXPECT_TRUE(outcomeOf(window).empty());
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            window.command(idMaximumSpeed);
            ASSERT_TRUE(pumpUntil([&] { return !outcomeOf(window).empty(); }, 60000));
            EXPECT_EQ(outcomeOf(window).utf8_string(), expected.outcome());
            EXPECT_TRUE(window.frame->GetMenuBar()->IsChecked(idStepByStep));
            EXPECT_EQ(window.locked([&] { return window.state(); }), stateOf(*expected.world));
            EXPECT_EQ(window.statusText(0), wxString::Format("Step: %llu",
                                                             static_cast<unsigned long long>(expected.world->steps())));
            // Stepping on changes nothing: the episode is over.
            window.step(3);
            EXPECT_EQ(window.locked([&] { return window.state(); }), stateOf(*expected.world));

            // The same episode from its start; it runs on at once.
            window.command(idReset);
            EXPECT_EQ(window.locked([&] { return window.state(); }), expected.startState);
            EXPECT_TRUE(outcomeOf(window).empty());
            EXPECT_TRUE(window.frame->GetMenuBar()->IsChecked(idMaximumSpeed));
            window.command(idStepByStep);
            window.command(idReset);
        }
        seen.insert(expected.outcome());
    }
    const std::set<std::string> every = {"disc caught \u2014 success", "disc not caught \u2014 failure",
                                          "capsule touched \u2014 failure", "capsule avoided \u2014 success"};
    EXPECT_EQ(seen, every);
}

// The window shows the environment's episode: orbilon.Env(task="discriminate")
// rolls this controller out with seed 1 to a caught disc at step 255. The
// lesion it is given reaches the controller that decides, and the senses
// panel shows that controller.
TEST(TaskFrame, TheEpisodeIsTheEnvironmentsAndItsDeciderTakesTheLesion) {
    SessionFrame window(words(1, ctrnnFile));
    window.start();
    window.command(idMaximumSpeed);
    ASSERT_TRUE(pumpUntil([&] { return !outcomeOf(window).empty(); }, 60000));
    EXPECT_EQ(outcomeOf(window).utf8_string(), "disc caught \u2014 success");
    EXPECT_EQ(window.statusText(0), "Step: 255");
    EXPECT_EQ(window.locked([&] { return window.state(); }), stateOf(*Episode(1, ctrnnFile).world));

    const auto* episode = dynamic_cast<const EpisodeWorld*>(window.world.get());
    ASSERT_NE(episode, nullptr);
    ASSERT_NE(episode->decider(), nullptr);
    AgentSenses senses;
    ASSERT_TRUE(window.locked([&] { return window.session.view().senses(senses); }));
    EXPECT_EQ(senses.inputs, episode->received());
    EXPECT_EQ(senses.outputs, episode->decider()->outputs);
    ASSERT_EQ(senses.neurons.size(), episode->decider()->neuronCount());
    for (std::size_t i = 0; i < senses.neurons.size(); ++i)
        EXPECT_EQ(senses.neurons[i], static_cast<float>(episode->decider()->neuronFiring()[i]));

    const Lesion lesion = Lesion::parse("eyes", "");
    window.locked([&] {
        window.session.lesions().setLesion(lesion);
        return 0;
    });
    EXPECT_EQ(episode->decider()->lesion(), lesion);
    // The agent's own controller only senses: a lesion there would blind the
    // observation itself.
    EXPECT_TRUE(window.locked([&] { return episode->agent().decisionMaker().lesion().empty(); }));
    ASSERT_TRUE(window.locked([&] { return window.session.view().senses(senses); }));
    EXPECT_EQ(senses.heldInputs, lesion.heldMask());

    // Reset replays the episode with the lesion kept, from the same start.
    window.command(idReset);
    const auto* again = dynamic_cast<const EpisodeWorld*>(window.world.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(window.locked([&] { return again->decider()->lesion(); }), lesion);
    ASSERT_TRUE(pumpUntil([&] { return !outcomeOf(window).empty(); }, 60000));
    const Episode blind(1, ctrnnFile, lesion);
    EXPECT_EQ(window.locked([&] { return window.state(); }), stateOf(*blind.world));
}

// The task places every body itself: a scene file is refused and the
// episode runs on.
TEST(TaskFrame, ASceneFileIsRefusedWhileTheTaskBringsItsOwn) {
    SessionFrame window(words(3));
    window.start();
    window.step(10);
    const std::vector<double> before = window.locked([&] { return window.state(); });
    const World* running = window.world.get();
    const TextFile scene("box 6 4\nagent 3 2 0\n");
    EXPECT_FALSE(window.frame->openScene(scene.path));
    EXPECT_TRUE(window.frame->statusReadouts().tip(StatusReadouts::outcomeField)
                    .Contains("discriminate places every body itself"))
        << window.frame->statusReadouts().tip(StatusReadouts::outcomeField);
    EXPECT_EQ(window.world.get(), running);
    EXPECT_EQ(window.locked([&] { return window.state(); }), before);
    // Another controller is the same episode with it.
    ASSERT_TRUE(window.frame->openController(forwardFile));
    EXPECT_EQ(window.world->bodies().size(), 6u);
    EXPECT_EQ(window.locked([&] { return window.state(); }), Episode(3).startState);
}

// A task that brings no scene takes the user's, and ends where an
// environment's episode would, with the sum of its rewards.
TEST(TaskFrame, ATaskInAUsersSceneEndsAtTheStepLimit) {
    const TextFile scene("box 6 4\nagent 3 2 0\ndisc 0.2 1 1\n");
    SessionFrame window({"--task", "forward", "--scene", scene.path, "--seed", "4", "--controller", forwardFile});
    EXPECT_EQ(window.world->bodies().size(), 6u);
    window.start();
    window.command(idMaximumSpeed);
    ASSERT_TRUE(pumpUntil([&] { return !outcomeOf(window).empty(); }, 60000));
    const auto* episode = dynamic_cast<const EpisodeWorld*>(window.world.get());
    ASSERT_NE(episode, nullptr);
    EXPECT_EQ(episode->steps(), EpisodeWorld::defaultStepLimit);
    const wxString told = window.frame->statusReadouts().tip(StatusReadouts::outcomeField);
    EXPECT_TRUE(told.StartsWith("episode over after 1000 steps, return ")) << told;
    EXPECT_NE(episode->totalReward(), 0.0);
    // A scene with two agents is no episode's scene.
    const TextFile two("box 6 4\nagent 1 2 0\nagent 4 2 0\n");
    EXPECT_FALSE(window.frame->openScene(two.path));
    EXPECT_TRUE(window.frame->statusReadouts().tip(StatusReadouts::outcomeField).Contains("exactly one agent"));
}

TEST(TaskFrame, OutcomesReadAsTheTrialWent) {
    struct Case {
        TaskOutcome outcome;
        const char* text;
    };
    const Case cases[] = {
        {{true, true, "disc"}, "disc caught \u2014 success"},
        {{true, false, "disc"}, "disc not caught \u2014 failure"},
        {{true, false, "capsule"}, "capsule touched \u2014 failure"},
        {{true, true, "capsule"}, "capsule avoided \u2014 success"},
        {{true, true, "target"}, "target \u2014 success"},
        {{false, false, ""}, "episode over after 250 steps, return 1.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(OrbilonSceneView::outcomeText(c.outcome, 250, 1.5), c.text);
}

}  // namespace orbilon
