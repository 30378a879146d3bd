/*
 * Builds colours from components or from a name, which goes to the shared colour table unless it
 * means drawing nothing.
 */
#include <orbilon/draw/Colour.h>

#include <cstring>

#include <orbilon/draw/ColourTable.h>

namespace orbilon {

const Colour transparentColour(0, 0, 0, true);
const Colour whiteColour(255, 255, 255, false);
const Colour blackColour(0, 0, 0, false);

Colour::Colour(std::uint8_t red_, std::uint8_t green_, std::uint8_t blue_, bool transparent_)
    : red(red_), green(green_), blue(blue_), transparent(transparent_) {}

Colour::Colour(const char* name) : red(0), green(0), blue(0), transparent(false) {
    // The components stay 0, so the result equals transparentColour, whose comparison includes
    // them.
    if (std::strcmp(name, "transparent") == 0) {
        transparent = true;
        return;
    }
    ColourTable::instance().lookup(name, red, green, blue);
}

}  // namespace orbilon
