#pragma once

#include <cstdint>
#include <memory>

#include "WorldHandle.h"
#include <orbilon/scenario/Controller.h>

namespace orbilon {

// The program's scene: the box, the agent, six discs and the capsule.
class SceneHandle : public WorldHandle {
public:
    explicit SceneHandle(std::unique_ptr<Controller> controller);
};

}  // namespace orbilon
