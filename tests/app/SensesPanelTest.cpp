#include <gtest/gtest.h>

#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <orbilon/app/SensesPanel.h>

namespace orbilon {

namespace {

// Each row's label fits between the panel's margins, as drawn on the screen.
TEST(SensesPanel, EveryLabelFitsTheWidth) {
    wxBitmap bitmap(SensesPanel::width, 400);
    wxMemoryDC dc(bitmap);
    dc.SetFont(SensesPanel::labelFont());
    const wxRect area(0, 0, SensesPanel::width, 400);
    const auto& rows = SensesPanel::rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int left = SensesPanel::barSlot(area, row, 0).x;
        const int width = dc.GetTextExtent(wxString::FromUTF8(rows[row].label)).x;
        EXPECT_LE(left + width, area.GetRight() + 1 - (left - area.x))
            << '"' << rows[row].label << "\" is " << width << " pixels wide";
    }
}

// Beside the default picture (client area 840 x 405) the panel is laid out
// as it always was: six labelled rows of 66 pixels, bars 16 wide every 21.
TEST(SensesPanel, TheDefaultLayoutIsUnchanged) {
    EXPECT_EQ(SensesPanel::widthIn(600 + SensesPanel::width), SensesPanel::width);
    const wxRect area(600, 0, SensesPanel::width, 405);
    EXPECT_TRUE(SensesPanel::labelsShown(area));
    for (std::size_t row = 0; row < SensesPanel::rows().size(); ++row) {
        EXPECT_TRUE(SensesPanel::rowShown(area, row)) << row;
    }
    EXPECT_EQ(SensesPanel::barSlot(area, 0, 0), wxRect(608, 22, 16, 44));
    EXPECT_EQ(SensesPanel::barSlot(area, 3, 7), wxRect(755, 220, 16, 44));
    EXPECT_EQ(SensesPanel::barSlot(area, 5, 4), wxRect(692, 352, 16, 44));
}

// The panel narrows with the client area but leaves the picture three fifths
// of it, down to its narrowest, and is never wider than the area.
TEST(SensesPanel, NarrowsInANarrowWindow) {
    const struct {
        int client;
        int panel;
    } cases[] = {{2000, 240}, {600, 240}, {599, 239}, {400, 160}, {160, 64}, {40, 40}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) EXPECT_EQ(SensesPanel::widthIn(c.client), c.panel) << c.client;
}

struct Area {
    int width;
    int height;
};

// Areas from roomy to tiny: the default, the panel of a 400 x 300 window,
// then smaller and smaller.
const Area areas[] = {{240, 405}, {240, 600}, {160, 205}, {160, 150}, {120, 100},
                      {100, 60},  {64, 30},   {240, 19},  {20, 300},  {64, 4}};

// Every slot, with its one-pixel outline, and every label band lies inside
// the area; rows do not overlap; rows go only once the labels have gone, the
// commands last.
TEST(SensesPanel, SmallAreasKeepEveryRowInside) {
    const auto& rows = SensesPanel::rows();
    std::size_t fewerRows = rows.size();
    for (const Area& a : areas) {
        SCOPED_TRACE(testing::Message() << a.width << " x " << a.height);
        const wxRect area(30, 20, a.width, a.height);
        const bool labelled = SensesPanel::labelsShown(area);
        std::size_t shown = 0;
        int below = area.y;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            if (!SensesPanel::rowShown(area, row)) {
                EXPECT_TRUE(SensesPanel::barSlot(area, row, 0).IsEmpty()) << row;
                continue;
            }
            ++shown;
            const int top = SensesPanel::barSlot(area, row, 0).y - 1 - (labelled ? 14 : 0);
            EXPECT_GE(top, below) << row;
            for (std::size_t i = 0; i < rows[row].count; ++i) {
                const wxRect slot = SensesPanel::barSlot(area, row, i);
                const wxRect outlined(slot.x - 1, slot.y - 1, slot.width + 2, slot.height + 2);
                EXPECT_GE(slot.width, 1);
                EXPECT_GE(slot.height, 1);
                EXPECT_TRUE(area.Contains(outlined)) << row << " " << i;
                below = outlined.GetBottom() + 1;
            }
        }
        EXPECT_TRUE(shown == rows.size() || !labelled);
        EXPECT_TRUE(shown == 0 || SensesPanel::rowShown(area, 5));
        if (a.width == areas[0].width) {
            // Lower and lower areas of the same width keep no more rows.
            EXPECT_LE(shown, fewerRows);
            fewerRows = shown;
        }
    }
    // The panel of a 400 x 300 window keeps every row.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_TRUE(SensesPanel::rowShown(wxRect(0, 0, 160, 205), row)) << row;
    }
}

// Drawn with every bar full, the panel changes no pixel outside its area,
// and inside it every shown bar is filled.
TEST(SensesPanel, DrawsNothingOutsideItsArea) {
    const wxColour sentinel(255, 0, 255);
    const std::vector<float> inputs(35, 1.0f);
    const std::vector<float> outputs(5, 1.0f);
    for (const Area& a : areas) {
        SCOPED_TRACE(testing::Message() << a.width << " x " << a.height);
        const wxRect area(20, 20, a.width, a.height);
        wxBitmap bitmap(a.width + 40, a.height + 40, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(sentinel));
            dc.Clear();
            SensesPanel::draw(dc, area, inputs, outputs);
        }
        const wxImage image = bitmap.ConvertToImage();
        int outside = 0;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                if (area.Contains(x, y)) continue;
                if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) != sentinel)
                    ++outside;
            }
        }
        EXPECT_EQ(outside, 0);
        for (std::size_t row = 0; row < SensesPanel::rows().size(); ++row) {
            if (!SensesPanel::rowShown(area, row)) continue;
            const wxRect slot = SensesPanel::barSlot(area, row, 0);
            const int x = slot.x + slot.width / 2;
            const int y = slot.y + slot.height / 2;
            const bool white = image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
            EXPECT_FALSE(white) << row;
        }
    }
}

}  // namespace

}  // namespace orbilon
