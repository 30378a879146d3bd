#pragma once

#include <orbilon/app/SceneView.h>

namespace orbilon {

class OrbilonWorld;

// The view of the Orbilon scene, following the world it was last shown:
// the one place where the window reads the model beyond SimulationWorld.
class OrbilonSceneView : public SceneView {
public:
    // Callers hold the simulation lock once the window runs; null: nothing.
    void show(const OrbilonWorld* world);

    std::vector<World::ContactView> contacts() const override;
    std::optional<Vector2> grabbedPoint() const override;
    bool senses(AgentSenses& senses) const override;

private:
    const OrbilonWorld* world = nullptr;
};

}  // namespace orbilon
