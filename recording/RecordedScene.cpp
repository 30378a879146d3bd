/*
 * Rebuilds a recording's world from its scene text and poses it from recorded steps without
 * simulating. The constructor parses the scene, checks it against the recording's shape and fixes
 * a list of body pointers in the order of the recorded rows. show() relies on that order to turn
 * flat arrays into poses, and ends by setting the world's step counter.
 */
#include <orbilon/recording/RecordedScene.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>
#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/ExternalController.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/SceneFile.h>

namespace orbilon {

namespace {
constexpr int pushesPerAgent = 4;
// The eyes' cells are the first inputs: the right eye's 7, then the left's.
constexpr int eyeCellsPerAgent = 14;
// A push the recording does not know (NaN) is drawn as none.
Vector2 known(double x, double y) { return std::isfinite(x) && std::isfinite(y) ? Vector2(x, y) : Vector2(0.0, 0.0); }

}  // namespace

// A world whose step counter can be set to the recorded one.
class RecordedScene::ReplayWorld : public World {
public:
    void showStep(std::uint32_t count) { setStepCount(count); }
};

RecordedScene::RecordedScene(const std::string& sceneText, const RecordingShape& shape, const std::string& fileName)
    : replay(std::make_unique<ReplayWorld>()), layout(shape) {
    // Parsing inside a lambda lets `scene` be const while a format error is still rethrown as a
    // RecordingError.
    const SceneFile scene = [&] {
        std::istringstream text(sceneText);
        try {
            return SceneFile::read(text, fileName + " (its scene)");
        } catch (const FileFormatError& e) {
            throw RecordingError(std::string("damaged recording: ") + e.what());
        }
    }();
    // Each agent accounts for two bodies: 2 agents, 3 discs and 1 capsule need a bodyCount() of 8.
    if (scene.agents.size() != shape.agentCount ||
        scene.agents.size() * 2 + scene.discs.size() + scene.capsules.size() != shape.bodyCount())
        throw RecordingError(fileName + ": damaged recording: its scene does not hold the recorded bodies");
    std::vector<std::unique_ptr<Controller>> controllers;
    for (std::size_t i = 0; i < scene.agents.size(); ++i)
        controllers.push_back(std::make_unique<ExternalController>(Agent::inputCount, Agent::outputCount));
    agents = scene.build(*replay, std::move(controllers));
    // The rows' order: the agents' discs, then the free discs, then the capsules.
    for (Agent* a : agents) {
        rows.push_back(&a->leftDisc());
        rows.push_back(&a->rightDisc());
    }
    // Two passes put discs before capsules, whatever order the world holds them in. The pointers
    // are borrowed from `replay`.
    for (const auto& body : replay->bodies())
        if (dynamic_cast<DiscBody*>(body.get()) != nullptr) rows.push_back(body.get());
    for (const auto& body : replay->bodies())
        if (dynamic_cast<CapsuleBody*>(body.get()) != nullptr) rows.push_back(body.get());
}

// Defined here because unique_ptr needs the complete ReplayWorld to delete it.
RecordedScene::~RecordedScene() = default;

World& RecordedScene::world() { return *replay; }

// The step's arrays must cover every agent and row of this scene, as they are indexed by position
// alone.
void RecordedScene::show(const RecordedStep& step) {
    const double* pose = step.poses.data();
    const std::size_t agentRows = agents.size() * 2;
    for (std::size_t a = 0; a < agents.size(); ++a) {
        // Two discs of three numbers each: agent 1 starts at pose[6], its right disc at pose[9].
        const double* left = pose + a * 6;
        const double* push = step.pushes.data() + a * pushesPerAgent;
        const float* seen = step.sensed.data() + a * Agent::inputCount;
        // Widens the cells to double in a buffer shared by all agents, so it is refilled before
        // each showRecorded() call.
        std::copy(seen, seen + eyeCellsPerAgent, eyeCells);
        agents[a]->showRecorded(Vector2(left[0], left[1]), left[2], Vector2(left[3], left[4]), left[5],
                                known(push[0], push[1]), known(push[2], push[3]), eyeCells);
    }
    // The agents' discs were posed above, so with 2 agents this starts at row 4, which is
    // pose[12].
    for (std::size_t r = agentRows; r < rows.size(); ++r) {
        rows[r]->position = Vector2(pose[3 * r], pose[3 * r + 1]);
        rows[r]->angle = pose[3 * r + 2];
        rows[r]->updateGeometry();
    }
    replay->showStep(static_cast<std::uint32_t>(step.step));
}

}  // namespace orbilon
