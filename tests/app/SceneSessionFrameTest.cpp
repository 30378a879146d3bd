// Scenes and controllers opened from files while the window runs: the new
// one replaces the old, every agent decides with its own controller, Reset
// rebuilds what was opened last, and a file that cannot be used leaves the
// running scene as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>

#include "GuiWait.h"
#include "SessionFrame.h"
#include <orbilon/app/CommandId.h>
#include <orbilon/app/StatusReadouts.h>
#include <orbilon/model/StateBuffer.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/LinearController.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>

namespace orbilon {

namespace {

constexpr std::uint32_t seed = 5;
const std::string forwardFile = ORBILON_SOURCE_DIR "/controllers/forward.txt";
const std::string ctrnnFile = ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt";
// Two agents facing each other across a smaller box, and a disc between.
const char* const twoAgents = "box 4 3\nagent 1 1.5 0.3\nagent 3 1.5 2\ndisc 0.2 2 2.5\n";

std::vector<double> stateOf(const World& world) {
    StateBuffer buffer;
    world.saveState(buffer);
    return buffer.numbers();
}

// The scene built apart from the window, each agent's walk seeded by the rule.
std::unique_ptr<World> walkingWorld(const SceneFile& scene, int steps) {
    std::vector<std::unique_ptr<Controller>> walks;
    for (std::size_t i = 0; i < scene.agents.size(); ++i) {
        walks.push_back(std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount,
                                                               SceneFile::agentSeed(seed, i)));
    }
    auto world = std::make_unique<World>();
    scene.build(*world, std::move(walks));
    for (int i = 0; i < steps; ++i) world->step();
    return world;
}

class SceneSessionFrameTest : public ::testing::Test {
protected:
    SessionFrame window{{"--seed", std::to_string(seed)}};

    wxString outcome() { return window.statusText(StatusReadouts::outcomeField); }
    wxString outcomeTip() { return window.frame->statusReadouts().tip(StatusReadouts::outcomeField); }
};

}  // namespace

// The program's scene from its numbers is the program's scene, step for step.
TEST_F(SceneSessionFrameTest, TheProgramsSceneRunsAsTheProgramsWorldDoes) {
    OrbilonWorld program(std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, seed));
    for (int i = 0; i < 300; ++i) {
        program.step();
        window.world->step();
    }
    EXPECT_EQ(window.world->bodies().size(), program.bodies().size());
    EXPECT_EQ(window.state(), stateOf(program));
}

TEST_F(SceneSessionFrameTest, AnOpenedSceneReplacesTheOldAndResetRebuildsIt) {
    window.start();
    window.step(7);
    const TextFile file(twoAgents);
    ASSERT_TRUE(window.frame->openScene(file.path)) << outcome();
    EXPECT_TRUE(outcome().Contains("opened")) << outcome();
    EXPECT_EQ(outcomeTip(), "Scene " + file.path + " opened");
    // A fresh world of the file's bodies, shown from its first step.
    ASSERT_TRUE(pumpUntil([&] { return window.statusText(0) == "Step: 0"; }));
    EXPECT_EQ(window.world->bodies().size(), 4u + 2u + 1u);
    EXPECT_EQ(window.frame->world, window.world.get());

    // Each agent walks with its own seed: agent 0 the run's, agent 1 the next.
    window.step(120);
    const SceneFile scene = SceneFile::load(file.path);
    const std::unique_ptr<World> expected = walkingWorld(scene, 120);
    EXPECT_EQ(window.locked([&] { return window.state(); }), stateOf(*expected));

    // Reset: the opened scene again, from its start.
    window.command(idReset);
    EXPECT_EQ(window.locked([&] { return window.state(); }), stateOf(*walkingWorld(scene, 0)));
}

TEST_F(SceneSessionFrameTest, AFileThatCannotBeUsedKeepsTheRunningScene) {
    window.start();
    const TextFile badLine("box 6 4\n# a disc without its y\ndisc 0.1 1\n");
    const TextFile outside("box 6 4\ndisc 0.5 0.2 2\n");
    const TextFile badController("linear-controller\nrow 1 2\n");
    struct Case {
        bool scene;
        std::string path;
        std::vector<std::string> mentions;
    };
    const Case cases[] = {
        {true, "/nonexistent/scene.txt", {"Scene not opened", "/nonexistent/scene.txt", "cannot be opened"}},
        {true, badLine.path, {"Scene not opened", badLine.path + ":3:", "'disc' takes 3 numbers"}},
        {true, outside.path, {"Scene not opened", outside.path + ":2:", "does not fit in the box"}},
        {false, "/nonexistent/c.txt", {"Controller not opened", "/nonexistent/c.txt", "cannot be opened"}},
        {false, badController.path, {"Controller not opened", badController.path + ":2:", "35 numbers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        window.step(3);
        const World* running = window.world.get();
        const std::vector<double> before = window.locked([&] { return window.state(); });
        EXPECT_FALSE(c.scene ? window.frame->openScene(c.path) : window.frame->openController(c.path));
        // The whole message where the pointer rests on the field.
        const wxString text = outcomeTip();
        for (const std::string& part : c.mentions) EXPECT_TRUE(text.Contains(part)) << text;
        EXPECT_EQ(window.world.get(), running);
        EXPECT_EQ(window.frame->world, running);
        EXPECT_EQ(window.locked([&] { return window.state(); }), before);
    }
    // Reset still builds the program's scene with the random walk.
    window.command(idReset);
    EXPECT_EQ(window.world->bodies().size(), 12u);
    ASSERT_EQ(window.agents().size(), 1u);
    EXPECT_NE(dynamic_cast<const RandomWalkController*>(&window.agents()[0]->decisionMaker()), nullptr);
}

// Every agent gets its own copy of an opened controller; the Lesion menu
// follows the controller's neurons, and a lesion keeps what the new
// controller can take.
TEST_F(SceneSessionFrameTest, AnOpenedControllerDrivesEveryAgentAndTheLesionFollows) {
    window.start();
    const TextFile file(twoAgents);
    ASSERT_TRUE(window.frame->openScene(file.path));
    wxMenuBar* bar = window.frame->GetMenuBar();
    EXPECT_EQ(bar->FindItem(idClampNeuron), nullptr);

    ASSERT_TRUE(window.frame->openController(ctrnnFile)) << outcome();
    EXPECT_EQ(outcomeTip(), "Controller " + ctrnnFile + " opened");
    for (int n = 0; n < 16; ++n) EXPECT_EQ(bar->FindItem(idClampNeuron + n) != nullptr, n < 10) << n;
    window.command(idLesionLeftEye, true);
    window.command(idClampNeuron + 3, true);
    for (Agent* agent : window.agents()) {
        EXPECT_EQ(agent->decisionMaker().neuronCount(), 10u);
        EXPECT_EQ(agent->decisionMaker().lesion().clamps().size(), 1u);
    }

    // The linear map has no neurons: the clamp goes, the held eye stays.
    ASSERT_TRUE(window.frame->openController(forwardFile)) << outcome();
    EXPECT_EQ(bar->FindItem(idClampNeuron), nullptr);
    EXPECT_TRUE(bar->IsChecked(idLesionLeftEye));
    const std::vector<Agent*> agents = window.agents();
    ASSERT_EQ(agents.size(), 2u);
    EXPECT_NE(&agents[0]->decisionMaker(), &agents[1]->decisionMaker());
    for (Agent* agent : agents) {
        EXPECT_NE(dynamic_cast<const LinearController*>(&agent->decisionMaker()), nullptr);
        EXPECT_TRUE(agent->decisionMaker().lesion().clamps().empty());
        EXPECT_EQ(agent->decisionMaker().lesion().heldInputs(), Lesion::parseInputs("left-eye"));
    }
    // Both go straight ahead: after a reset too, the opened controller stays.
    window.command(idReset);
    window.step(10);
    for (Agent* agent : window.agents()) {
        EXPECT_NE(dynamic_cast<const LinearController*>(&agent->decisionMaker()), nullptr);
    }
    const SceneFile scene = SceneFile::load(file.path);
    EXPECT_NEAR(window.agents()[0]->angle, scene.agents[0].angle, 1e-9);
    EXPECT_NEAR(window.agents()[1]->angle, scene.agents[1].angle, 1e-9);
}

}  // namespace orbilon
