#pragma once

#include <cstdint>

namespace orbilon {

// A colour as the painter turns it into pens and brushes; `transparent`
// stands for drawing nothing (no outline, or no fill).
class Colour {
public:
    Colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool transparent);
    // "transparent" gives the transparent colour; an unknown name gives black.
    explicit Colour(const char* name);

    bool operator==(const Colour& o) const {
        return red == o.red && green == o.green && blue == o.blue && transparent == o.transparent;
    }
    bool operator!=(const Colour& o) const { return !(*this == o); }

    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    bool transparent;
};

extern const Colour transparentColour;
extern const Colour whiteColour;
extern const Colour blackColour;

}  // namespace orbilon
