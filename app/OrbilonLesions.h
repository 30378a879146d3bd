#pragma once

#include <orbilon/app/LesionTarget.h>

namespace orbilon {

class OrbilonWorld;
class SceneFactory;

// The lesion of the Orbilon scene's agent: kept by the scene factory for
// resets and set on the running world's controller at once.
class OrbilonLesions : public LesionTarget {
public:
    explicit OrbilonLesions(SceneFactory& factory);

    // The world a lesion reaches from now on; callers hold the simulation
    // lock once the window runs. Null: none.
    void follow(OrbilonWorld* world);

    std::size_t neuronCount() const override;
    const Lesion& lesion() const override;
    void setLesion(const Lesion& lesion) override;

private:
    SceneFactory& factory;
    OrbilonWorld* world = nullptr;
};

}  // namespace orbilon
