#include "SceneHandle.h"

#include "scenario/OrbilonWorld.h"

SceneHandle::SceneHandle(std::unique_ptr<Controller> controller)
    : WorldHandle(std::make_unique<OrbilonWorld>(std::move(controller)), OrbilonWorld::width,
                  OrbilonWorld::height) {}
