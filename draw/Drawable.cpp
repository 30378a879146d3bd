#include "draw/Drawable.h"

Drawable::Drawable(Colour lineColour_, Colour fillColour_)
    : lineColour(lineColour_), fillColour(fillColour_) {}

Drawable::~Drawable() = default;

void Drawable::setLineColour(Colour colour) { lineColour = colour; }

void Drawable::setFillColour(Colour colour) { fillColour = colour; }
