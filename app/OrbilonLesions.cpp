#include <orbilon/app/OrbilonLesions.h>

#include <orbilon/app/SceneFactory.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/model/World.h>

namespace orbilon {

OrbilonLesions::OrbilonLesions(SceneFactory& factory_) : factory(factory_) {}

void OrbilonLesions::follow(World* world) {
    agents.clear();
    if (world == nullptr) return;
    for (const auto& body : world->bodies()) {
        if (auto* agent = dynamic_cast<Agent*>(body.get())) agents.push_back(agent);
    }
}

std::size_t OrbilonLesions::neuronCount() const { return factory.neuronCount(); }

const Lesion& OrbilonLesions::lesion() const { return factory.lesion(); }

// The factory's controller is the running ones' twin: what it takes, the
// running controllers take too.
void OrbilonLesions::setLesion(const Lesion& lesion) {
    factory.setLesion(lesion);
    for (Agent* agent : agents) agent->decisionMaker().setLesion(lesion);
}

}  // namespace orbilon
