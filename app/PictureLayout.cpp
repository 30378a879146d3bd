#include <orbilon/app/PictureLayout.h>

#include <algorithm>
#include <cmath>

namespace orbilon {

namespace {
// However small the window, the picture keeps a few pixels.
constexpr double smallestFactor = 0.02;
}  // namespace

PictureLayout PictureLayout::fit(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight,
                                 int pixelsPerUnit, int bottomMargin) {
    const int usableHeight = areaHeight - bottomMargin;
    const double factor =
        std::max(smallestFactor, std::min(static_cast<double>(areaWidth) / pictureWidth,
                                          static_cast<double>(usableHeight) / pictureHeight));
    PictureLayout layout;
    // Rounded: a side that fills the area must fill it exactly.
    layout.width = static_cast<int>(std::lround(pictureWidth * factor));
    layout.height = static_cast<int>(std::lround(pictureHeight * factor));
    layout.left = std::max(0, (areaWidth - layout.width) / 2);
    layout.top = std::max(0, (usableHeight - layout.height) / 2);
    layout.pixelsPerUnit = static_cast<float>(pixelsPerUnit * factor);
    return layout;
}

}  // namespace orbilon
