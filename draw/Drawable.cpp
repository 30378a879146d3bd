/*
 * Holds the line and fill colours that drawable things share; the setters replace them and draw
 * nothing themselves.
 */
#include <orbilon/draw/Drawable.h>

namespace orbilon {

Drawable::Drawable(Colour lineColour_, Colour fillColour_)
    : lineColour(lineColour_), fillColour(fillColour_) {}

Drawable::~Drawable() = default;

void Drawable::setLineColour(Colour colour) { lineColour = colour; }

void Drawable::setFillColour(Colour colour) { fillColour = colour; }

}  // namespace orbilon
