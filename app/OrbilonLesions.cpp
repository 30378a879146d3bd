#include <orbilon/app/OrbilonLesions.h>

#include <orbilon/app/SceneFactory.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

OrbilonLesions::OrbilonLesions(SceneFactory& factory_) : factory(factory_) {}

void OrbilonLesions::follow(OrbilonWorld* world_) { world = world_; }

std::size_t OrbilonLesions::neuronCount() const { return factory.neuronCount(); }

const Lesion& OrbilonLesions::lesion() const { return factory.lesion(); }

// The factory's controller is the running one's twin: what it takes, the
// running controller takes too.
void OrbilonLesions::setLesion(const Lesion& lesion) {
    factory.setLesion(lesion);
    if (world != nullptr) world->agent().decisionMaker().setLesion(lesion);
}

}  // namespace orbilon
