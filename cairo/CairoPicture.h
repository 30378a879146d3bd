#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbilon {

class SimulationWorld;

// A picture of a world as the window shows it: white, with world (0, 0) at
// the bottom-left corner and `scale` pixels per world unit, drawn through a
// CairoPainter.
class CairoPicture {
public:
    // Throws std::invalid_argument unless both sides are positive and at
    // most maxSide pixels.
    CairoPicture(int width, int height, float scale);

    static constexpr int maxSide = 16384;

    // Rows from the top, three bytes (red, green, blue) a pixel.
    std::vector<std::uint8_t> renderRgb(SimulationWorld& world) const;
    // Throw std::runtime_error naming the file when it cannot be written.
    void savePng(SimulationWorld& world, const std::string& path) const;
    void saveSvg(SimulationWorld& world, const std::string& path) const;

    int width() const { return pixelsWide; }
    int height() const { return pixelsHigh; }

private:
    int pixelsWide;
    int pixelsHigh;
    float scale;
};

}  // namespace orbilon
