#pragma once

#include "draw/Colour.h"

class Painter;

// Anything with a line colour and a fill colour that can draw itself.
class Drawable {
public:
    Drawable(Colour lineColour, Colour fillColour);
    virtual ~Drawable();

    virtual void draw(Painter& painter) = 0;
    virtual void setLineColour(Colour colour);
    virtual void setFillColour(Colour colour);

    Colour lineColour;
    Colour fillColour;
};
