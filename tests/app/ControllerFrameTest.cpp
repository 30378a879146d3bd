// The window with a controller from a file, as the program builds it: a
// recurrent network that runs and repeats itself after a reset, the Lesion
// menu reaching the running controller, and the senses panel with the
// neurons and the lesion.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include "FirstAgent.h"
#include "GuiWait.h"
#include <orbilon/app/CommandId.h>
#include <orbilon/app/CommandLine.h>
#include <orbilon/app/SceneSession.h>
#include <orbilon/app/SensesPanel.h>
#include <orbilon/app/ZelkanMainFrame.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

namespace {

const std::string ctrnnFile = ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt";

// The parsed command line, for the fixture's members to be built from.
std::unique_ptr<CommandLine> parsed(std::vector<std::string> words) {
    auto line = std::make_unique<CommandLine>();
    // The program name comes first, as in main. The pointers lead into words, which stays
    // unchanged until parse is done.
    std::vector<const char*> argv{"orbilon"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    const CommandLine::Outcome outcome = line->parse(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(outcome, CommandLine::Outcome::run) << line->error();
    return line;
}

// Holds copies, so a snapshot outlives the agent that a reset replaces. Angle and states are
// compared with no tolerance: a repeated run must give the very same doubles.
struct Snapshot {
    Vector2 position;
    double angle;
    std::vector<double> states;
    bool operator==(const Snapshot& o) const {
        return position == o.position && angle == o.angle && states == o.states;
    }
};

class ControllerFrameTest : public ::testing::Test {
protected:
    // By default the left eye is held and neuron 3 is clamped at 0.5; the tests count on both. The
    // world is made before the frame, which takes a bare pointer to it.
    explicit ControllerFrameTest(std::vector<std::string> words = {"--controller", ctrnnFile, "--lesion",
                                                                    "left-eye", "--clamp", "3=0.5"})
        : line(parsed(std::move(words))), session(*line) {
        makeWorld();
        frame = new ZelkanMainFrame("Orbilon", world.get(), 600, 400, 100);
        frame->setSceneView(&session.view());
        frame->setLesionTarget(&session.lesions());
        frame->setSceneSource(&session);
        frame->setWorldFactory([this] {
            makeWorld();
            return world.get();
        });
    }
    // The body runs before the members are destroyed, so the frame goes while the world and
    // session it points to still exist.
    ~ControllerFrameTest() override { delete frame; }

    // The assignment destroys the previous world, so an agent taken from it must not be used
    // afterwards.
    void makeWorld() { world = session.makeWorld(); }

    // Looked up on each call because a reset replaces the world. The world must hold an agent,
    // since a null from firstAgent would be dereferenced.
    Agent& agent() { return *firstAgent(*world); }

    void start() {
        // Chosen before the simulation starts, so that the world moves only when a test sends
        // idStep.
        command(idStepByStep);
        frame->Show();
        frame->startSimulation();
        ASSERT_TRUE(pumpUntil([&] { return statusText(0) == "Step: 0"; }));
    }

    // The frame handles the event before this returns. No menu item is really clicked, so a mark
    // changes only if the frame sets it; the int carries the state that the event's IsChecked
    // reads.
    void command(int id, bool checked = false) {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        event.SetInt(checked ? 1 : 0);
        frame->ProcessWindowEvent(event);
    }

    // The tests read the world straight after this without pumping events, so each command must
    // have taken its step when it returns.
    void step(int count) {
        for (int i = 0; i < count; ++i) command(idStep);
    }

    wxString statusText(int field) { return frame->GetStatusBar()->GetStatusText(field); }

    // The plain auto returns by value, and the result is made before the guard releases the lock,
    // so callers can use it unlocked.
    template <typename Read>
    auto locked(Read read) {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        return read();
    }

    // The extra step changes the number to wait for, so an older status text cannot end the wait:
    // after 60 steps it waits for "Step: 61".
    void waitForRedraw() {
        step(1);
        const wxString shown = wxString::Format("Step: %u", locked([&] { return world->stepCount(); }));
        ASSERT_TRUE(pumpUntil([&] { return statusText(0) == shown; }));
    }

    Snapshot snapshot() {
        return locked([&] {
            const Agent& agent = this->agent();
            const Controller& c = agent.decisionMaker();
            return Snapshot{agent.position, agent.angle,
                            std::vector<double>(c.neuronStates(), c.neuronStates() + c.neuronCount())};
        });
    }

    // Read from the controller itself, not from the session or the menu, so it shows what is
    // really in force.
    Lesion runningLesion() {
        return locked([&] { return agent().decisionMaker().lesion(); });
    }

    bool checked(int id) { return frame->GetMenuBar()->IsChecked(id); }

    // The lock is held for the whole copy. The inner block ends the memory DC first, because a
    // bitmap should not be selected in a DC while it is converted.
    wxImage shownPicture() {
        SimulationLockGuard lock(frame->simulationThread.simulationLock);
        const ScenePicture& picture = frame->scenePicture();
        wxBitmap copy(picture.picture.GetWidth(), picture.picture.GetHeight(), 24);
        {
            wxMemoryDC dc(copy);
            dc.Blit(0, 0, copy.GetWidth(), copy.GetHeight(), &frame->scenePicture().pictureDC, 0, 0);
        }
        return copy.ConvertToImage();
    }

    // The order matters: session is built from *line, so line must come first, and the reverse
    // order of destruction ends world before session.
    std::unique_ptr<CommandLine> line;
    SceneSession session;
    std::unique_ptr<World> world;
    ZelkanMainFrame* frame;
};

TEST_F(ControllerFrameTest, ARecurrentNetworkRunsAndRepeatsItselfAfterAReset) {
    start();
    const Snapshot atStart = snapshot();
    EXPECT_EQ(atStart.states.size(), 10u);
    step(150);
    const Snapshot first = snapshot();
    // Without these two checks, a network that never changed and an agent that never moved would
    // pass the comparisons after the reset.
    EXPECT_NE(first.states, atStart.states);
    EXPECT_NE(first.position, atStart.position);
    command(idReset);
    // A fresh copy of the network: its neurons start again from the start.
    EXPECT_EQ(snapshot(), atStart);
    step(150);
    EXPECT_EQ(snapshot(), first);
}

TEST_F(ControllerFrameTest, TheLesionMenuReachesTheRunningControllerAndStaysThroughAReset) {
    start();
    wxMenuBar* bar = frame->GetMenuBar();
    // What the command line gave, with a clamp item for each of the ten.
    EXPECT_TRUE(checked(idLesionLeftEye));
    EXPECT_FALSE(checked(idLesionEyes));
    EXPECT_FALSE(checked(idLesionRightEye));
    // Goes through 16 clamp ids: 0 to 9 must have an item, 10 to 15 must not.
    for (int n = 0; n < 16; ++n) EXPECT_EQ(bar->FindItem(idClampNeuron + n) != nullptr, n < 10) << n;
    EXPECT_TRUE(checked(idClampNeuron + 3));
    EXPECT_EQ(bar->FindItem(idClampNeuron + 3)->GetItemLabelText(), "Clamp neuron 3 (at 0.5)");
    EXPECT_EQ(bar->FindItem(idNeuronsNotListed), nullptr);

    // Both eyes: the running controller gets zeros where the agent sees.
    command(idLesionEyes, true);
    EXPECT_TRUE(checked(idLesionEyes));
    // The lowest 14 bits, 16383: inputs 0 to 13 belong to the eyes, seven to each.
    EXPECT_EQ(runningLesion().heldMask(), (std::uint64_t{1} << 14) - 1);
    step(5);
    locked([&] {
        const Agent& agent = this->agent();
        // The sum shows that the agent did see something, so the zeros in its inputs come from the
        // lesion and not from an empty view.
        float seen = 0.0f;
        for (int i = 0; i < 14; ++i) {
            EXPECT_EQ(agent.inputs()[i], 0.0f) << i;
            seen += agent.sensed()[i];
        }
        EXPECT_GT(seen, 0.0f);
        // Input 14 is the first one after the eyes and must pass through unchanged.
        EXPECT_EQ(agent.inputs()[14 + 0], agent.sensed()[14 + 0]);
        EXPECT_EQ(agent.decisionMaker().neuronFiring()[3], 0.5);
        return 0;
    });

    // The left eye let through again: the right one is still held.
    command(idLesionLeftEye, false);
    EXPECT_FALSE(checked(idLesionEyes));
    EXPECT_FALSE(checked(idLesionLeftEye));
    EXPECT_TRUE(checked(idLesionRightEye));
    // Bits 0 to 6, 127, are the right eye; the left eye's bits 7 to 13 are cleared.
    EXPECT_EQ(runningLesion().heldMask(), (std::uint64_t{1} << 7) - 1);

    // Neuron 3 let go, neuron 5 clamped: at once, before another step.
    command(idClampNeuron + 3, false);
    command(idClampNeuron + 5, true);
    EXPECT_EQ(bar->FindItem(idClampNeuron + 3)->GetItemLabelText(), "Clamp neuron 3");
    EXPECT_TRUE(checked(idClampNeuron + 5));
    ASSERT_EQ(runningLesion().clamps().size(), 1u);
    EXPECT_EQ(runningLesion().clamps()[0].neuron, 5);
    // A clamp set from the menu holds the neuron at 0, unlike the 0.5 given on the command line.
    EXPECT_EQ(locked([&] { return agent().decisionMaker().neuronFiring()[5]; }), 0.0);
    const Lesion chosen = runningLesion();

    // A reset builds the scene with the lesion in force, the marks unchanged.
    command(idReset);
    // The new controller must have the menu's choice, not the left eye and neuron 3 that the
    // command line gave.
    EXPECT_EQ(runningLesion(), chosen);
    EXPECT_TRUE(checked(idLesionRightEye));
    EXPECT_TRUE(checked(idClampNeuron + 5));
    step(3);
    locked([&] {
        for (int i = 0; i < 7; ++i) EXPECT_EQ(agent().inputs()[i], 0.0f) << i;
        EXPECT_EQ(agent().decisionMaker().neuronFiring()[5], 0.0);
        return 0;
    });
}

// The panel in the window is the panel drawn from the agent as it is: its
// own sensed values (not the zeros its controller gets), the neurons'
// firing and the lesion's marks; at the opening size and in a small window.
TEST_F(ControllerFrameTest, TheSensesPanelShowsTheNeuronsAndWhatTheLesionKeepsFromTheController) {
    start();
    // Neuron 3 stays clamped from the command line, which the mask of clamped neurons below relies
    // on.
    command(idLesionEyes, true);
    command(idShowSenses, true);
    ASSERT_TRUE(frame->showsSenses());
    step(60);
    // The zero size stands for leaving the window as it opened; only the second pass resizes it.
    for (const wxSize& client : {wxSize(0, 0), wxSize(400, 205)}) {
        SCOPED_TRACE(testing::Message() << client.x << " x " << client.y);
        if (client.x > 0) {
            frame->SetClientSize(client);
            // The picture takes its new size while events are handled, so comparing before that
            // would use the old one.
            ASSERT_TRUE(pumpUntil([&] {
                return locked([&] { return frame->scenePicture().picture.GetSize() == client; });
            }));
        }
        waitForRedraw();
        const wxImage shown = shownPicture();
        const int width = SensesPanel::widthIn(shown.GetWidth());
        const wxRect area(shown.GetWidth() - width, 0, width, shown.GetHeight());
        AgentSenses senses;
        // No step is taken after the redraw, so these are the same values that the shown picture
        // was drawn from.
        ASSERT_TRUE(locked([&] { return session.view().senses(senses); }));
        ASSERT_EQ(senses.neurons.size(), 10u);
        EXPECT_EQ(senses.heldInputs, (std::uint64_t{1} << 14) - 1);
        EXPECT_EQ(senses.clampedNeurons, std::uint64_t{1} << 3);
        float seen = 0.0f;
        for (int i = 0; i < 14; ++i) seen += senses.inputs[static_cast<std::size_t>(i)];
        EXPECT_GT(seen, 0.0f);

        const SensesPanel panel(area, 10);
        // Row 5 holds the neurons and must fit in the small window too; otherwise the pictures
        // could agree without showing them.
        ASSERT_TRUE(panel.rowShown(5));
        EXPECT_EQ(panel.rows()[5].source, SensesPanel::Source::neurons);
        wxBitmap expected(area.width, area.height, wxBITMAP_SCREEN_DEPTH);
        {
            wxMemoryDC dc(expected);
            // The panel draws at its place in the window. Moving the origin left by area.x puts
            // its left edge at column 0 of this narrower bitmap: with area.x at 250, x 250 lands
            // on 0.
            dc.SetDeviceOrigin(-area.x, 0);
            panel.draw(dc, senses);
        }
        const wxImage drawn = expected.ConvertToImage();
        int differing = 0;
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                // Differing pixels are counted, so a mismatch gives one failure with its extent
                // instead of one for each pixel.
                differing += drawn.GetRed(x, y) != shown.GetRed(area.x + x, y) ||
                                     drawn.GetGreen(x, y) != shown.GetGreen(area.x + x, y) ||
                                     drawn.GetBlue(x, y) != shown.GetBlue(area.x + x, y)
                                 ? 1
                                 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace

}  // namespace orbilon
