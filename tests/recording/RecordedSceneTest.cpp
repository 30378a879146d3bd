/*
 * Checks that a scene rebuilt from a recording can stand in for the live world. One test draws
 * chosen steps while the run is live, then shows the same steps from the finished file and
 * compares the images. The other pairs scene texts with a recorded shape they do not fit and
 * expects a RecordingError. The path given to the scene is there for its messages.
 */
#include <orbilon/recording/RecordedScene.h>

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orbilon/cairo/CairoPicture.h>
#include <orbilon/model/World.h>
#include <orbilon/recording/Recorder.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RecordingReader.h>
#include "recording/LiveRun.h"
#include "recording/ScratchFolder.h"

namespace orbilon {
namespace {

// A recorded step drawn from the file is the picture the live run drew then,
// pixel for pixel: eyes' rays, drives' arrows and all.
TEST(RecordedScene, DrawsARecordedStepAsTheLiveRunDrewIt) {
    // A set iterates in ascending order, the order in which the run reaches these steps, so the
    // pictures in `live` line up with it by position. The largest, 600, also ends the run.
    const std::set<std::uint32_t> shown{1, 2, 77, 250, 600};
    for (auto make : {&LiveRun::blindNetwork, +[] { return LiveRun::twoWalkers(8); }}) {
        ScratchFolder folder;
        const std::string path = folder.file("run.h5");
        LiveRun run = make();
        const CairoPicture picture(600, 400, 100.0f);
        std::vector<std::vector<std::uint8_t>> live;
        {
            // The inner block ends the recorder before the file is read: its destructor closes the
            // file and gives it the final name.
            Recorder recorder(path, *run.world, run.info);
            while (run.world->stepCount() < *shown.rbegin()) {
                run.world->step();
                recorder.record();
                if (shown.count(run.world->stepCount()) != 0) live.push_back(picture.renderRgb(*run.world));
            }
        }
        const RecordingReader reader(path);
        RecordedScene scene(reader.info().scene, reader.shape(), path);
        RecordedStep step;
        std::size_t i = 0;
        for (std::uint32_t k : shown) {
            // Rows count from 0 and steps from 1, so step 77 is in row 76.
            reader.read(k - 1, step);
            scene.show(step);
            EXPECT_EQ(scene.world().stepCount(), k);
            EXPECT_TRUE(picture.renderRgb(scene.world()) == live[i++]) << "step " << k;
        }
        // The pictures do change: a frozen replay would not pass.
        EXPECT_FALSE(live.front() == live.back());
    }
}

TEST(RecordedScene, RefusesASceneThatDoesNotHoldTheRecordedBodies) {
    RecordingShape shape;
    shape.bodyNames = {"agent 0 left disc", "agent 0 right disc", "disc 1"};
    shape.agentCount = 1;
    shape.neuronCounts = {0};
    // The shape wants one agent and one free disc. The first scene has no disc, the second has
    // two, and the third breaks off in its agent line, the second line of the text, hence the 2 in
    // the complaint.
    const struct {
        const char* scene;
        const char* complaint;
    } cases[] = {{"box 6 4\nagent 1 1 0\n", "does not hold the recorded bodies"},
                 {"box 6 4\nagent 1 1 0\ndisc 0.1 3 3\ndisc 0.1 4 3\n", "does not hold the recorded bodies"},
                 {"box 6 4\nagent 1 1\n", "run.h5 (its scene):2"}};
    for (const auto& c : cases) {
        try {
            RecordedScene scene(c.scene, shape, "run.h5");
            ADD_FAILURE() << "took " << c.scene;
        } catch (const RecordingError& e) {
            EXPECT_NE(std::string(e.what()).find(c.complaint), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace orbilon
