/*
 * Builds the ready-made scene around the given controller and hands WorldHandle its fixed size.
 */
#include "SceneHandle.h"

#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

SceneHandle::SceneHandle(std::unique_ptr<Controller> controller)
    : WorldHandle(std::make_unique<OrbilonWorld>(std::move(controller)), OrbilonWorld::width,
                  OrbilonWorld::height) {}

}  // namespace orbilon
