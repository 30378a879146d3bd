#pragma once

#include <vector>

#include <orbilon/app/LesionTarget.h>

namespace orbilon {

class Controller;
class SceneFactory;
class World;

// The lesion of an Orbilon scene's agents: kept by the scene factory for
// resets and set on the running world's controllers at once.
class OrbilonLesions : public LesionTarget {
public:
    explicit OrbilonLesions(SceneFactory& factory);

    // The world a lesion reaches from now on; callers hold the simulation
    // lock once the window runs. Null: none.
    void follow(World* world);

    std::size_t neuronCount() const override;
    const Lesion& lesion() const override;
    void setLesion(const Lesion& lesion) override;

private:
    SceneFactory& factory;
    // The controllers that decide for the agents: a task episode's decider
    // sits outside its agent.
    std::vector<Controller*> deciders;
};

}  // namespace orbilon
