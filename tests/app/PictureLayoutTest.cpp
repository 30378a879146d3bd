#include <gtest/gtest.h>

#include <orbilon/app/PictureLayout.h>

namespace orbilon {

namespace {

TEST(PictureLayout, FitsTheBoxKeepingItsShape) {
    struct Case {
        int width;
        int height;
        PictureLayout expected;
    };
    const Case cases[] = {
        // The opening size: the picture as it always was.
        {600, 405, {0, 0, 600, 400, 100.0f}},
        // Wider than tall: the height decides, the picture is centred.
        {900, 405, {150, 0, 600, 400, 100.0f}},
        {900, 705, {0, 50, 900, 600, 150.0f}},
        {400, 305, {0, 16, 400, 267, 66.666667f}},
        {300, 205, {0, 0, 300, 200, 50.0f}},
        {1200, 200, {0 + (1200 - 293) / 2, 0, 293, 195, 48.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const PictureLayout layout = PictureLayout::fit(c.width, c.height, 600, 400, 100, 5);
        EXPECT_EQ(layout.left, c.expected.left);
        EXPECT_EQ(layout.top, c.expected.top);
        EXPECT_EQ(layout.width, c.expected.width);
        EXPECT_EQ(layout.height, c.expected.height);
        EXPECT_FLOAT_EQ(layout.pixelsPerUnit, c.expected.pixelsPerUnit);
        // Never larger than the area above the margin.
        EXPECT_LE(layout.left + layout.width, c.width);
        EXPECT_LE(layout.top + layout.height, c.height - 5);
    }
}

TEST(PictureLayout, AnAreaWithNoRoomStillGetsAPicture) {
    const PictureLayout layout = PictureLayout::fit(0, 0, 600, 400, 100, 5);
    EXPECT_GT(layout.width, 0);
    EXPECT_GT(layout.height, 0);
    EXPECT_GT(layout.pixelsPerUnit, 0.0f);
}

}  // namespace

}  // namespace orbilon
