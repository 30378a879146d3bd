#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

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

}  // namespace

}  // namespace orbilon
