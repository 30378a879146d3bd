#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/capture/EmfFileReader.h"

namespace orbilon {

// Plays a metafile's object and drawing records back into a list of shapes,
// each with the pen and brush that were selected when it was drawn. Misuse of
// object handles (selecting an unknown or deleted object, deleting a selected
// one) is reported as a problem.
class EmfPlayback {
public:
    enum class Kind { ellipse, rectangle, polygon, line };

    struct Shape {
        Kind kind;
        std::vector<int> coordinates;    // box l t r b; line x1 y1 x2 y2; polygon x y ...
        std::optional<std::uint32_t> pen;    // 0xRRGGBB, or none for the null pen
        std::optional<std::uint32_t> brush;  // 0xRRGGBB, or none for the null brush
        bool oddEvenFill;
    };

    explicit EmfPlayback(const EmfFileReader& file);

    const std::vector<Shape>& shapes() const { return drawn; }
    const std::string& problem() const { return misuse; }
    std::size_t count(Kind kind) const;

private:
    std::vector<Shape> drawn;
    std::string misuse;
};

}  // namespace orbilon
