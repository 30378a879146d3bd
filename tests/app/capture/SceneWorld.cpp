/*
 * Draws fixed shapes over the base world's own drawing, with one disc placed by the step count.
 */
#include "app/capture/SceneWorld.h"

#include <orbilon/draw/Colour.h>
#include <orbilon/draw/Painter.h>

namespace orbilon {

void SceneWorld::step() {
    countStep();
}

void SceneWorld::draw(Painter& painter) {
    SimulationWorld::draw(painter);
    painter.setPenColour(blackColour);
    painter.setBrushColour(Colour(255, 0, 0, false));
    // The disc runs from x 1.0 to 1.99 and then jumps back: step 250 gives 1.0 + 0.01 * 50 = 1.5.
    painter.drawCircle(1.0f + 0.01f * static_cast<float>(stepCount() % 100), 3.0f, 0.2f);
    painter.setBrushColour(Colour(0, 160, 0, false));
    painter.drawCircle(4.5f, 1.0f, 0.3f);
    painter.drawCircle(5.2f, 3.2f, 0.25f);
    painter.setBrushColour(Colour(0, 0, 255, false));
    painter.drawCapsule(3.0f, 2.0f, 0.5f, 0.1f, 0.3f);
    painter.setPenColour(Colour(200, 0, 200, false));
    painter.drawVector(Vector2{1.0, 1.0}, Vector2{0.4, 0.2});
    painter.setPenColour(Colour(0, 120, 120, false));
    for (int ray = 0; ray < eyeRays; ++ray) {
        // The rays share one start and end at heights 0.5 to 1.1.
        painter.drawLine(2.0f, 0.8f, 2.5f, 0.5f + 0.1f * static_cast<float>(ray));
    }
}

}  // namespace orbilon
