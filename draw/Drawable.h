#pragma once

#include <orbilon/draw/Colour.h>

namespace orbilon {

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

}  // namespace orbilon
