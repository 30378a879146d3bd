#pragma once

#include <cstdint>

#include <orbilon/app/SceneView.h>

namespace orbilon {

class Agent;
class EpisodeWorld;
struct TaskOutcome;

// The view of an Orbilon scene, following the world it was last shown: the
// one place where the window reads the model beyond SimulationWorld. The
// senses are those of the scene's first agent.
class OrbilonSceneView : public SceneView {
public:
    // Callers hold the simulation lock once the window runs; null: nothing.
    void show(const World* world);

    std::vector<World::ContactView> contacts() const override;
    std::optional<Vector2> grabbedPoint() const override;
    bool senses(AgentSenses& senses) const override;
    std::optional<std::string> episodeEnd() const override;

    // "disc caught — success", "capsule avoided — success" and the like;
    // for a task that judges nothing, its steps and the sum of its rewards.
    static std::string outcomeText(const TaskOutcome& outcome, std::uint64_t steps, double totalReward);

private:
    const World* world = nullptr;
    const Agent* agent = nullptr;
    const EpisodeWorld* episode = nullptr;
};

}  // namespace orbilon
