/*
 * Answers the window's questions from a world it points to but does not own, so show() must be
 * given another world, or null, before that one is destroyed. Without a world the answers are
 * empty.
 */
#include <orbilon/app/OrbilonSceneView.h>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

void OrbilonSceneView::show(const OrbilonWorld* world_) { world = world_; }

std::vector<World::ContactView> OrbilonSceneView::contacts() const {
    if (world == nullptr) return {};
    return world->contactViews();
}

std::optional<Vector2> OrbilonSceneView::grabbedPoint() const {
    return world ? world->grabbedPoint() : std::nullopt;
}

bool OrbilonSceneView::senses(std::vector<float>& inputs, std::vector<float>& outputs) const {
    // The caller's vectors are left as they were; otherwise their old contents are replaced.
    if (world == nullptr) return false;
    const Controller& controller = world->agent().decisionMaker();
    inputs.assign(controller.inputs.begin(), controller.inputs.end());
    outputs.assign(controller.outputs.begin(), controller.outputs.end());
    return true;
}

}  // namespace orbilon
