#pragma once

#include <orbilon/app/SceneView.h>

namespace orbilon {

class Agent;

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

private:
    const World* world = nullptr;
    const Agent* agent = nullptr;
};

}  // namespace orbilon
