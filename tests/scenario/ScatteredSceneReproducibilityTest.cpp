#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <orbilon/model/World.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include <orbilon/scenario/SceneFile.h>
#include "support/StateHash.h"

namespace orbilon {

namespace {

struct ScatteredRun {
    int discs;
    int steps;  // fewer for the large scenes, so a sanitized build stays quick
    std::uint64_t finalState;
    std::uint64_t eyes;
};

// The whole state after the run, and what the eyes saw in every step of it.
ScatteredRun run(int discs, int steps) {
    const SceneFile scene = SceneFile::load(std::string(ORBILON_SOURCE_DIR "/scenes/scattered-") +
                                            std::to_string(discs) + ".txt");
    World world;
    std::vector<std::unique_ptr<Controller>> controllers;
    controllers.push_back(std::make_unique<RandomWalkController>(35, 5, 1));
    scene.build(world, std::move(controllers));
    StateHash eyes;
    for (int i = 0; i < steps; ++i) {
        world.step();
        eyes.addEyes(world);
    }
    StateHash state;
    state.add(world);
    return {discs, steps, state.value(), eyes.value()};
}

}  // namespace

// Recorded from this implementation before the broad phase and the eyes were
// made to scale: the pairs must reach the pair tests, and the sightings the
// cells, in the same order as then.
TEST(ScatteredSceneReproducibilityTest, RecordedRunsAreUnchanged) {
    const ScatteredRun recorded[] = {
        {50, 3000, 2289195286442374277ull, 8791671990156736205ull},
        {200, 1000, 15046868171377221336ull, 16668539446807867331ull},
        {1000, 300, 9096386270856887584ull, 14058530938718544293ull},
        {2000, 150, 12362915818955136601ull, 79740249170327909ull},
        {5000, 60, 12833809898234451929ull, 13354873076397354917ull},
    };
    for (const ScatteredRun& expected : recorded) {
        const ScatteredRun actual = run(expected.discs, expected.steps);
        EXPECT_EQ(actual.finalState, expected.finalState) << expected.discs << " discs";
        EXPECT_EQ(actual.eyes, expected.eyes) << expected.discs << " discs";
    }
}

// The program's scene: its recorded trajectory does not depend on what the
// eyes see, since the random walk ignores its inputs, so the sightings are
// recorded on their own.
TEST(ScatteredSceneReproducibilityTest, ProgramSceneSightingsAreUnchanged) {
    OrbilonWorld world(std::make_unique<RandomWalkController>(35, 5, 1));
    StateHash eyes;
    for (int i = 0; i < 5000; ++i) {
        world.step();
        eyes.addEyes(world);
    }
    EXPECT_EQ(eyes.value(), 9315507392849905632ull);
}

}  // namespace orbilon
