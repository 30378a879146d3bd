/*
 * Passes a lesion to the scene factory and to the controllers collected from the world last
 * followed. The pointers kept here own nothing, so follow() must run again whenever the world is
 * replaced.
 */
#include <orbilon/app/OrbilonLesions.h>

#include <orbilon/app/SceneFactory.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/TaskWorld.h>

namespace orbilon {

OrbilonLesions::OrbilonLesions(SceneFactory& factory_) : factory(factory_) {}

void OrbilonLesions::follow(World* world) {
    deciders.clear();
    if (world == nullptr) return;
    // An episode's outside decider is collected alone; the agents' own controllers then get no
    // lesion.
    if (auto* episode = dynamic_cast<TaskWorld*>(world); episode != nullptr && episode->decider() != nullptr) {
        deciders.push_back(episode->decider());
        return;
    }
    for (const auto& body : world->bodies()) {
        if (auto* agent = dynamic_cast<Agent*>(body.get())) deciders.push_back(&agent->decisionMaker());
    }
}

std::size_t OrbilonLesions::neuronCount() const { return factory.neuronCount(); }

const Lesion& OrbilonLesions::lesion() const { return factory.lesion(); }

// The factory's controller is the running ones' twin: what it takes, the
// running controllers take too.
void OrbilonLesions::setLesion(const Lesion& lesion) {
    // The factory goes first: if it throws, no running controller has changed.
    factory.setLesion(lesion);
    for (Controller* decider : deciders) decider->setLesion(lesion);
}

}  // namespace orbilon
