#pragma once

#include <orbilon/model/SimulationWorld.h>

namespace orbilon {

// A world that draws what the scene draws, in kind: three discs (one moving
// with the step counter), a capsule, a force vector and an eye's seven rays.
class SceneWorld : public SimulationWorld {
public:
    static constexpr int discs = 3;
    static constexpr int arrowLines = 3;
    static constexpr int eyeRays = 7;

    void step() override;
    void draw(Painter& painter) override;
};

}  // namespace orbilon
