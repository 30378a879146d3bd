#pragma once

namespace orbilon {

// Where the picture of the world goes in the area below the tool bar: as
// large as fits with its aspect ratio kept, centred, with the margin below
// it that the window has always had. At the window's opening size it is the
// picture at its own size in the top-left corner.
struct PictureLayout {
    // The picture is `pictureWidth` x `pictureHeight` pixels at
    // `pixelsPerUnit`; the area is `areaWidth` x `areaHeight`.
    static PictureLayout fit(int areaWidth, int areaHeight, int pictureWidth, int pictureHeight,
                             int pixelsPerUnit, int bottomMargin);

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    float pixelsPerUnit = 0.0f;
};

}  // namespace orbilon
