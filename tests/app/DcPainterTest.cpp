/*
 * Checks the exact integer coordinates, pens and brushes that DcPainter passes to a device
 * context. Each fixture test draws in world units through the painter, and RecordingDC keeps the
 * resulting calls as records to compare. The expected numbers follow from x * 100 and 400 - y *
 * 100, cut to whole pixels, so they also pin down where the truncation happens. The last two tests
 * cover status text, which goes to a status bar instead of the device context.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <wx/frame.h>
#include <wx/statusbr.h>

#include "RecordingDC.h"
#include <orbilon/app/DcPainter.h>
#include <orbilon/draw/ShapeGeometry.h>

namespace orbilon {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// The painter with the main window's transform: 100 pixels per unit,
// world (0, 0) at the picture's bottom-left corner.
class DcPainterTest : public ::testing::Test {
protected:
    // The offset of 400 pixels puts world y = 0 at the bottom, since device y grows downwards.
    DcPainterTest() : painter(0, 400, 100.0f, nullptr) { painter.setDC(&dc); }

    // Gives x1, y1, x2, y2 for each recorded line, in drawing order, and leaves out other kinds of
    // record.
    std::vector<std::vector<int>> lines() const {
        std::vector<std::vector<int>> result;
        for (const DcRecord& r : dc.recordsOf("line")) result.push_back(r.args);
        return result;
    }

    // Declared before the painter, so it is destroyed after the painter that points to it.
    RecordingDC dc;
    DcPainter painter;
};

TEST_F(DcPainterTest, ClearUsesTheDeviceContext) {
    painter.clear();
    ASSERT_EQ(dc.records().size(), 1u);
    EXPECT_EQ(dc.records()[0].kind, "clear");
}

TEST_F(DcPainterTest, CircleLineAndRectangleReachTheDeviceTransformed) {
    painter.drawCircle(3, 2, 0.1f);
    painter.drawLine(0, 0, 6, 4);
    painter.drawRectangle(1, 1, 2, 1);
    ASSERT_EQ(dc.records().size(), 3u);
    EXPECT_EQ(dc.records()[0].kind, "ellipse");
    // The centre falls on pixel (300, 200) and the radius is 10 pixels, so the enclosing box
    // starts at (290, 190) and is 20 wide and high.
    EXPECT_THAT(dc.records()[0].args, ElementsAre(290, 190, 20, 20));
    EXPECT_EQ(dc.records()[1].kind, "line");
    EXPECT_THAT(dc.records()[1].args, ElementsAre(0, 400, 600, 0));
    // The height is signed: the box grows upwards in the world.
    EXPECT_EQ(dc.records()[2].kind, "rectangle");
    EXPECT_THAT(dc.records()[2].args, ElementsAre(100, 300, 200, -100));
}

TEST_F(DcPainterTest, DeviceCoordinatesTruncateTowardZero) {
    // -0.007 units is -0.7 pixels: truncated to 0, not rounded down to -1.
    painter.drawLine(-0.007f, 3.999f, 0.0159f, 0.0f);
    EXPECT_THAT(lines(), ElementsAre(ElementsAre(0, 0, 1, 400)));
    // 0.29f is just below 0.29: 28.99999... pixels, not the 29 a product
    // rounded to single precision would give.
    painter.drawCircle(3, 2, 0.29f);
    // The radius is cut to 28 before the box is formed: 300 - 28 = 272 and 2 * 28 = 56. A radius
    // of 29 would give 271 and 58.
    EXPECT_THAT(dc.recordsOf("ellipse").at(0).args, ElementsAre(272, 172, 56, 56));
}

// Each end is a half circle of six points, 36 degrees apart. The outermost ones lie 18 degrees off
// the axis, at 350 + 10 * cos 18 = 359.5, so x is 359 and the end is flat. Since 0.1f is slightly
// above 0.1, the side at 200 - 10 lands just under 190 and truncates to 189, while the other side
// stays at 210.
TEST_F(DcPainterTest, CapsuleIsTwelvePointPolygonWithEndsJustBelowPixelBoundary) {
    painter.drawCapsule(3, 2, 0.5f, 0.1f, 0);
    ASSERT_EQ(dc.records().size(), 1u);
    const DcRecord& polygon = dc.records()[0];
    EXPECT_EQ(polygon.kind, "polygon");
    EXPECT_THAT(polygon.args, ElementsAre(12, 0, 0));
    EXPECT_EQ(polygon.fillMode, wxODDEVEN_RULE);
    EXPECT_THAT(polygon.points,
                ElementsAreArray({wxPoint(350, 210), wxPoint(355, 208), wxPoint(359, 203),
                                  wxPoint(359, 196), wxPoint(355, 191), wxPoint(350, 189),
                                  wxPoint(250, 189), wxPoint(244, 191), wxPoint(240, 196),
                                  wxPoint(240, 203), wxPoint(244, 208), wxPoint(250, 210)}));
}

TEST_F(DcPainterTest, EnlargedCapsuleIsTheSharedSmoothOutline) {
    // Three times the usual scale, enough for the outline to need more than the twelve points of
    // the small polygon.
    painter.setTransform(0.0f, 1200.0f, 300.0f);
    painter.drawCapsule(3, 2, 0.5f, 0.1f, 0.4f);
    std::vector<ShapeGeometry::Point> expected;
    // Takes the painter as its transform, so the expected points must be computed after
    // setTransform and with the same arguments as the drawing.
    ShapeGeometry::capsule(painter, 3, 2, 0.5f, 0.1f, 0.4f, expected);
    ASSERT_GT(expected.size(), 12u);
    ASSERT_EQ(dc.records().size(), 1u);
    const DcRecord& polygon = dc.records()[0];
    EXPECT_THAT(polygon.args, ElementsAre(static_cast<int>(expected.size()), 0, 0));
    EXPECT_EQ(polygon.fillMode, wxODDEVEN_RULE);
    // Stops here on a mismatch, because the loop below indexes both lists.
    ASSERT_EQ(polygon.points.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(polygon.points[i], wxPoint(expected[i].x, expected[i].y)) << i;
    }
}

TEST_F(DcPainterTest, ArrowBarbsAreShortOrHalfTheArrow) {
    struct Case {
        float tipX;
        std::vector<int> upperBarb;
        std::vector<int> lowerBarb;
    };
    // Tip at (1, 0): barbs 0.08 long, 22.5 degrees off the shaft.
    // Tip at (0.1, 0): the arrow is shorter than two barbs, barbs 0.05.
    // Tip at (0.2, 0): just long enough for full-length barbs.
    const Case cases[] = {
        {1.0f, {100, 400, 92, 403}, {100, 400, 92, 396}},
        {0.1f, {10, 400, 5, 401}, {10, 400, 5, 398}},
        {0.2f, {20, 400, 12, 403}, {20, 400, 12, 396}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipX);
        // Drops the previous case's lines, as the check below expects exactly three.
        dc.forget();
        painter.drawArrow(0, 0, c.tipX, 0);
        const int tip = static_cast<int>(c.tipX * 100.0);
        EXPECT_THAT(lines(), ElementsAre(ElementsAre(0, 400, tip, 400), ElementsAreArray(c.upperBarb),
                                         ElementsAreArray(c.lowerBarb)));
    }
}

TEST_F(DcPainterTest, VectorIsDrawnOneAndAHalfTimesItsLength) {
    painter.drawVector(Vector2(1, 1), Vector2(1, 0));
    ASSERT_EQ(lines().size(), 3u);
    // The vector (1, 0) becomes 1.5 units long, from x = 100 to x = 250. The arrow head is not
    // stretched with it: its barb still reaches back 7.39 pixels, to 242.
    EXPECT_THAT(lines()[0], ElementsAre(100, 300, 250, 300));
    EXPECT_THAT(lines()[1], ElementsAre(250, 300, 242, 303));
}

// The cut-off applies to the size of the torque, so both signs are tried. Not even the radius
// marking may appear.
TEST_F(DcPainterTest, SmallTorqueDrawsNothing) {
    painter.drawTorque(Vector2(3, 2), 0, 0.02);
    painter.drawTorque(Vector2(3, 2), 0, -0.024);
    EXPECT_TRUE(dc.records().empty());
}

TEST_F(DcPainterTest, TorqueArcTurnsWithTheSignOfTheTorque) {
    painter.drawTorque(Vector2(3, 2), 0, 0.06);
    // Radius marking, two arc segments counter-clockwise, arrow head. The
    // marking goes through the single-precision line (3.1f is just below
    // 3.1: pixel 309) while the arc starts from the point in double (310).
    EXPECT_THAT(lines(), ElementsAre(ElementsAre(300, 200, 309, 200), ElementsAre(310, 200, 309, 197),
                                     ElementsAre(309, 197, 308, 195), ElementsAre(305, 198, 308, 195),
                                     ElementsAre(308, 195, 313, 197)));
    dc.forget();
    painter.drawTorque(Vector2(3, 2), 0, -0.06);
    // The arc is mirrored about y = 200, but truncation makes the pixels uneven: an offset between
    // 2 and 3 gives 197 above the centre and 202 below it.
    EXPECT_THAT(lines(), ElementsAre(ElementsAre(300, 200, 309, 200), ElementsAre(310, 200, 309, 202),
                                     ElementsAre(309, 202, 308, 204), ElementsAre(305, 201, 308, 204),
                                     ElementsAre(308, 204, 313, 202)));
}

TEST_F(DcPainterTest, LargeTorqueStopsAtFortyNineSegments) {
    painter.drawTorque(Vector2(3, 2), 0, 10.0);
    const auto drawn = lines();
    // One radius marking at index 0, the arc at 1 to 49, and the two strokes of the head at 50 and
    // 51.
    ASSERT_EQ(drawn.size(), 1u + 49u + 2u);
    // The segments form one connected spiral that ends where the head is.
    EXPECT_THAT(drawn[1], ElementsAre(310, 200, 309, 197));
    for (std::size_t i = 2; i < 50; ++i) {
        EXPECT_EQ(drawn[i][0], drawn[i - 1][2]);
        EXPECT_EQ(drawn[i][1], drawn[i - 1][3]);
    }
    // The first head stroke ends at the tip and the second starts there, so both share the x at
    // which the last segment ends.
    EXPECT_EQ(drawn[50][2], drawn[49][2]);
    EXPECT_EQ(drawn[51][0], drawn[49][2]);
}

TEST_F(DcPainterTest, PenAndBrushComeFromTheCachesOrAreTransparent) {
    painter.setPenColour(Colour(255, 0, 0, false));
    painter.setBrushColour(Colour(0, 0, 255, false));
    painter.drawCircle(1, 1, 0.5f);
    // wxPen objects that are copies of each other share this data, so an equal pointer later means
    // the same pen. It is only compared, never followed.
    const wxObjectRefData* firstPen = dc.GetPen().GetRefData();
    painter.setPenColour(transparentColour);
    painter.setBrushColour(transparentColour);
    painter.drawCircle(1, 1, 0.5f);
    painter.drawLine(0, 0, 1, 1);
    painter.setPenColour(Colour(255, 0, 0, false));
    painter.drawLine(0, 0, 1, 1);

    const auto& r = dc.records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].penColour, wxColour(255, 0, 0));
    EXPECT_EQ(r[0].penStyle, wxPENSTYLE_SOLID);
    EXPECT_EQ(r[0].penWidth, 1);
    EXPECT_EQ(r[0].brushColour, wxColour(0, 0, 255));
    EXPECT_EQ(r[0].brushStyle, wxBRUSHSTYLE_SOLID);
    EXPECT_EQ(r[1].penStyle, wxPENSTYLE_TRANSPARENT);
    EXPECT_EQ(r[1].brushStyle, wxBRUSHSTYLE_TRANSPARENT);
    // A line drawn with a transparent pen still reaches the device context, so it counts among the
    // four records.
    EXPECT_EQ(r[2].penStyle, wxPENSTYLE_TRANSPARENT);
    EXPECT_EQ(r[3].penStyle, wxPENSTYLE_SOLID);
    // Setting the pen again must leave the brush as it was, still transparent.
    EXPECT_EQ(r[3].brushStyle, wxBRUSHSTYLE_TRANSPARENT);
    // The same colour again is the cached pen, not a new one.
    EXPECT_EQ(dc.GetPen().GetRefData(), firstPen);
}

TEST(DcPainterStatus, TextGoesToTheStatusBarField) {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "status");
    wxStatusBar* bar = frame->CreateStatusBar(3);
    DcPainter painter(0, 400, 100.0f, bar);
    painter.showStatus("Step: 7");
    // Field 2 is named here, while the call above relies on the default field 0. Field 1 must stay
    // empty.
    painter.showStatus("right", 2);
    EXPECT_EQ(bar->GetStatusText(0), "Step: 7");
    EXPECT_EQ(bar->GetStatusText(1), "");
    EXPECT_EQ(bar->GetStatusText(2), "right");
    // Top-level windows are released with Destroy rather than delete, and the status bar goes with
    // its frame.
    frame->Destroy();
}

// With a null status bar the text must not end up on the device context instead, whichever field
// is named.
TEST(DcPainterStatus, TextWithoutStatusBarIsDropped) {
    RecordingDC dc;
    DcPainter painter(0, 400, 100.0f, nullptr);
    painter.setDC(&dc);
    painter.showStatus("x");
    painter.showStatus("x", 1);
    EXPECT_TRUE(dc.records().empty());
}

}  // namespace

}  // namespace orbilon
