/*
 * Stores the world-to-device transform, including the signed scale of each axis.
 */
#include <orbilon/draw/Painter.h>

namespace orbilon {

Painter::Painter(float offsetX_, float offsetY_, float scale_, int signX_, int signY_)
    : offsetX(offsetX_),
      offsetY(offsetY_),
      scale(scale_),
      signX(signX_),
      signY(signY_),
      scaleX(static_cast<float>(signX_) * scale_),
      scaleY(static_cast<float>(signY_) * scale_) {}

Painter::~Painter() = default;

void Painter::setTransform(float offsetX_, float offsetY_, float scale_) {
    offsetX = offsetX_;
    offsetY = offsetY_;
    scale = scale_;
    // These products are stored, so they must change together with scale: signY -1 and scale 50
    // give scaleY -50.
    scaleX = static_cast<float>(signX) * scale_;
    scaleY = static_cast<float>(signY) * scale_;
}

}  // namespace orbilon
