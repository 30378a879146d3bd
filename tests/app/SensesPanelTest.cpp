#include <gtest/gtest.h>

#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <orbilon/app/SensesPanel.h>

namespace orbilon {

namespace {

// Without neurons, and with a few and with the most a network may have.
const std::size_t neuronCounts[] = {0, 10, 64};

AgentSenses allFull(std::size_t neurons) {
    AgentSenses senses;
    senses.inputs.assign(35, 1.0f);
    senses.outputs.assign(5, 1.0f);
    senses.neurons.assign(neurons, 1.0f);
    return senses;
}

wxImage drawn(const wxRect& area, const AgentSenses& senses, const wxColour& background) {
    wxBitmap bitmap(area.GetRight() + 21, area.GetBottom() + 21, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        SensesPanel(area, senses.neurons.size()).draw(dc, senses);
    }
    return bitmap.ConvertToImage();
}

wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// Each row's label fits between the panel's margins, as drawn on the screen.
TEST(SensesPanel, EveryLabelFitsTheWidth) {
    wxBitmap bitmap(SensesPanel::width, 400);
    wxMemoryDC dc(bitmap);
    dc.SetFont(SensesPanel::labelFont());
    const wxRect area(0, 0, SensesPanel::width, 400);
    for (std::size_t neurons : neuronCounts) {
        const SensesPanel panel(area, neurons);
        for (std::size_t row = 0; row < panel.rows().size(); ++row) {
            const int left = panel.barSlot(row, 0).x;
            const wxString label = wxString::FromUTF8(panel.rows()[row].label);
            const int width = dc.GetTextExtent(label).x;
            EXPECT_LE(left + width, area.GetRight() + 1 - (left - area.x))
                << '"' << label << "\" is " << width << " pixels wide";
        }
    }
}

// Beside the default picture (client area 840 x 405) the panel is laid out
// as it always was: six labelled rows of 66 pixels, bars 16 wide every 21.
TEST(SensesPanel, TheDefaultLayoutIsUnchanged) {
    EXPECT_EQ(SensesPanel::widthIn(600 + SensesPanel::width), SensesPanel::width);
    const SensesPanel panel(wxRect(600, 0, SensesPanel::width, 405), 0);
    ASSERT_EQ(panel.rows().size(), 6u);
    EXPECT_TRUE(panel.labelsShown());
    for (std::size_t row = 0; row < panel.rows().size(); ++row) EXPECT_TRUE(panel.rowShown(row)) << row;
    EXPECT_EQ(panel.barSlot(0, 0), wxRect(608, 22, 16, 44));
    EXPECT_EQ(panel.barSlot(3, 7), wxRect(755, 220, 16, 44));
    EXPECT_EQ(panel.barSlot(5, 4), wxRect(692, 352, 16, 44));
}

// The neurons' row goes between the inputs and the commands. Ten neurons
// get bars as wide as the others; 64 get thin ones that still fit.
TEST(SensesPanel, TheNeuronRowLiesBetweenTheInputsAndTheCommands) {
    const wxRect area(600, 0, SensesPanel::width, 405);
    struct Case {
        std::size_t neurons;
        int barWidth;
        int pitch;
    };
    for (const Case& c : {Case{10, 16, 21}, Case{64, 2, 3}}) {
        SCOPED_TRACE(c.neurons);
        const SensesPanel panel(area, c.neurons);
        ASSERT_EQ(panel.rows().size(), 7u);
        const SensesPanel::Row& row = panel.rows()[5];
        EXPECT_EQ(row.source, SensesPanel::Source::neurons);
        EXPECT_EQ(row.count, c.neurons);
        EXPECT_EQ(row.label, std::to_string(c.neurons) + " neurons: firing");
        EXPECT_EQ(panel.rows()[6].source, SensesPanel::Source::outputs);
        EXPECT_TRUE(panel.labelsShown());
        for (std::size_t r = 0; r < 7; ++r) EXPECT_TRUE(panel.rowShown(r)) << r;
        const wxRect first = panel.barSlot(5, 0);
        const wxRect last = panel.barSlot(5, c.neurons - 1);
        EXPECT_EQ(first.width, c.barWidth);
        EXPECT_EQ(panel.barSlot(5, 1).x - first.x, c.pitch);
        EXPECT_GT(first.y, panel.barSlot(4, 0).GetBottom());
        EXPECT_LT(first.GetBottom(), panel.barSlot(6, 0).y);
        EXPECT_LE(last.GetRight() + 1 + 8, area.GetRight() + 1);
    }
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
// the area; rows do not overlap, nor do the bars of a row; rows go only once
// the labels have gone, the body's own inputs first, the neurons next to
// last and the commands last.
TEST(SensesPanel, SmallAreasKeepEveryRowInside) {
    for (std::size_t neurons : neuronCounts) {
        std::size_t fewerRows = 8;
        for (const Area& a : areas) {
            SCOPED_TRACE(testing::Message() << neurons << " neurons, " << a.width << " x " << a.height);
            const wxRect area(30, 20, a.width, a.height);
            const SensesPanel panel(area, neurons);
            const auto& rows = panel.rows();
            const std::size_t commands = rows.size() - 1;
            const bool labelled = panel.labelsShown();
            std::size_t shown = 0;
            int below = area.y;
            for (std::size_t row = 0; row < rows.size(); ++row) {
                if (!panel.rowShown(row)) {
                    EXPECT_TRUE(panel.barSlot(row, 0).IsEmpty()) << row;
                    continue;
                }
                ++shown;
                const int top = panel.barSlot(row, 0).y - 1 - (labelled ? 14 : 0);
                EXPECT_GE(top, below) << row;
                int right = area.x;
                for (std::size_t i = 0; i < rows[row].count; ++i) {
                    const wxRect slot = panel.barSlot(row, i);
                    const wxRect outlined(slot.x - 1, slot.y - 1, slot.width + 2, slot.height + 2);
                    EXPECT_GE(slot.width, 1);
                    EXPECT_GE(slot.height, 1);
                    EXPECT_GE(slot.x, right) << row << " " << i;
                    EXPECT_TRUE(area.Contains(outlined)) << row << " " << i;
                    right = slot.GetRight() + 1;
                    below = outlined.GetBottom() + 1;
                }
            }
            EXPECT_TRUE(shown == rows.size() || !labelled);
            EXPECT_TRUE(shown == 0 || panel.rowShown(commands));
            // The body's own inputs go first; beside the eyes the neurons
            // stay, where their bars fit across.
            const bool neuronsFit = neurons > 0 && neurons <= static_cast<std::size_t>(a.width - 16);
            for (std::size_t row = 0; row < rows.size() && panel.rowShown(4); ++row) {
                if (row != 5 || neurons == 0 || neuronsFit) {
                    EXPECT_TRUE(panel.rowShown(row)) << row;
                }
            }
            if (neurons > 0 && panel.rowShown(0)) {
                EXPECT_EQ(panel.rowShown(5), neuronsFit);
            }
            if (a.width == areas[0].width) {
                // Lower and lower areas of the same width keep no more rows.
                EXPECT_LE(shown, fewerRows);
                fewerRows = shown;
            }
        }
    }
    // The panel of a 400 x 300 window keeps every row, neurons too.
    for (std::size_t neurons : neuronCounts) {
        const SensesPanel panel(wxRect(0, 0, 160, 205), neurons);
        for (std::size_t row = 0; row < panel.rows().size(); ++row) EXPECT_TRUE(panel.rowShown(row)) << row;
    }
}

// Drawn with every bar full, the panel changes no pixel outside its area,
// and inside it every shown bar is filled.
TEST(SensesPanel, DrawsNothingOutsideItsArea) {
    const wxColour sentinel(255, 0, 255);
    for (std::size_t neurons : neuronCounts) {
        for (const Area& a : areas) {
            SCOPED_TRACE(testing::Message() << neurons << " neurons, " << a.width << " x " << a.height);
            const wxRect area(20, 20, a.width, a.height);
            AgentSenses senses = allFull(neurons);
            // Held and clamped ones too.
            senses.heldInputs = 0x7F0000301ull;
            senses.clampedNeurons = 0x8000000000000005ull;
            const wxImage image = drawn(area, senses, sentinel);
            int outside = 0;
            for (int y = 0; y < image.GetHeight(); ++y) {
                for (int x = 0; x < image.GetWidth(); ++x) {
                    if (!area.Contains(x, y) && pixel(image, x, y) != sentinel) ++outside;
                }
            }
            EXPECT_EQ(outside, 0);
            const SensesPanel panel(area, neurons);
            for (std::size_t row = 0; row < panel.rows().size(); ++row) {
                if (!panel.rowShown(row)) continue;
                for (std::size_t i : {std::size_t{1}, panel.rows()[row].count - 1}) {
                    const wxRect slot = panel.barSlot(row, i);
                    const wxColour middle = pixel(image, slot.x, slot.y + slot.height / 2);
                    EXPECT_NE(middle, *wxWHITE) << row << " " << i;
                }
            }
        }
    }
}

// An input the controller does not get, or a clamped neuron, is greyed and
// crossed, its bar still at the value shown; the others are as always.
TEST(SensesPanel, MarksWhatALesionKeepsFromTheController) {
    const wxRect area(0, 0, SensesPanel::width, 405);
    const SensesPanel panel(area, 10);
    AgentSenses senses;
    senses.inputs.assign(35, 0.5f);
    senses.outputs.assign(5, 0.5f);
    senses.neurons.assign(10, 0.5f);
    const wxImage plain = drawn(area, senses, *wxWHITE);
    senses.heldInputs = (std::uint64_t{1} << 3) | (std::uint64_t{1} << 31);
    senses.clampedNeurons = std::uint64_t{1} << 7;
    const wxImage marked = drawn(area, senses, *wxWHITE);

    struct Slot {
        std::size_t row;
        std::size_t index;
        bool held;
    };
    const Slot slots[] = {{0, 3, true}, {4, 1, true}, {5, 7, true}, {0, 2, false}, {4, 2, false}, {5, 6, false}};
    for (const Slot& s : slots) {
        SCOPED_TRACE(testing::Message() << "row " << s.row << " bar " << s.index);
        const wxRect slot = panel.barSlot(s.row, s.index);
        int white = 0;
        int dark = 0;
        int changed = 0;
        for (int y = slot.y; y <= slot.GetBottom(); ++y) {
            for (int x = slot.x; x <= slot.GetRight(); ++x) {
                const wxColour c = pixel(marked, x, y);
                white += c == *wxWHITE ? 1 : 0;
                dark += c.Red() < 100 && c.Green() < 100 && c.Blue() < 100 ? 1 : 0;
                changed += c != pixel(plain, x, y) ? 1 : 0;
            }
        }
        if (!s.held) {
            EXPECT_EQ(changed, 0);
            EXPECT_GT(white, slot.width * slot.height / 3);
            continue;
        }
        EXPECT_EQ(white, 0);
        EXPECT_GT(dark, slot.height);
        // Beside the cross: greyed above the bar and within it, and the bar
        // still half the slot's height.
        const int x = slot.x + 1;
        const int empty = slot.y + slot.height / 4;
        const int full = slot.y + 3 * slot.height / 4;
        EXPECT_NE(pixel(marked, x, empty), pixel(plain, x, empty));
        EXPECT_NE(pixel(marked, x, full), pixel(plain, x, full));
        EXPECT_NE(pixel(marked, x, full), pixel(marked, x, empty));
        EXPECT_EQ(pixel(marked, x, full), pixel(marked, x, slot.GetBottom() - 8));
    }
}

}  // namespace

}  // namespace orbilon
