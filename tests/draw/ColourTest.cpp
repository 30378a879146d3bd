/*
 * Checks how colour names turn into red, green and blue values, both through the Colour
 * constructor and through ColourTable::lookup. An unknown name is no error: it gives opaque black,
 * so the named cases mix real entries with near misses in case and spelling. "transparent" also
 * has zero components and differs from black in its flag alone. The last test relies on a
 * namespace-scope Colour built before main runs.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <orbilon/draw/Colour.h>
#include <orbilon/draw/ColourTable.h>

namespace orbilon {

namespace {

struct NamedCase {
    const char* name;
    int red, green, blue;
    bool transparent;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter. Without
// it the struct would be shown as raw bytes, including a pointer value.
void PrintTo(const NamedCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class ColourByName : public ::testing::TestWithParam<NamedCase> {};

TEST_P(ColourByName, ResolvesToTableValues) {
    const NamedCase& c = GetParam();
    const Colour colour(c.name);
    EXPECT_EQ(colour.red, c.red) << c.name;
    EXPECT_EQ(colour.green, c.green) << c.name;
    EXPECT_EQ(colour.blue, c.blue) << c.name;
    EXPECT_EQ(colour.transparent, c.transparent) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, ColourByName,
    ::testing::Values(NamedCase{"black", 0, 0, 0, false},          // first entry
                      NamedCase{"rosyBrown", 188, 143, 143, false},  // last entry
                      NamedCase{"papayaWhip", 255, 239, 213, false},
                      NamedCase{"gray", 128, 128, 128, false},
                      NamedCase{"mocassin", 255, 228, 181, false},
                      NamedCase{"orange", 255, 165, 0, false},
                      NamedCase{"Gray", 0, 0, 0, false},      // case matters
                      NamedCase{"moccasin", 0, 0, 0, false},  // the table spells it "mocassin"
                      NamedCase{"", 0, 0, 0, false},
                      NamedCase{"no such colour", 0, 0, 0, false},
                      NamedCase{"transparent", 0, 0, 0, true},
                      NamedCase{"Transparent", 0, 0, 0, false}));

TEST(ColourTable, HoldsEveryNameOnce) {
    // Duplicate names would collapse in the map and lose an entry.
    EXPECT_EQ(ColourTable::instance().size(), 74u);
}

TEST(ColourTable, LookupByContentNotAddress) {
    // A local array cannot share its address with a string literal in the table, so a map keyed on
    // pointer values would miss it.
    char name[] = {'t', 'e', 'a', 'l', '\0'};
    // Starting at 1 shows that lookup really writes the 0 expected for red.
    std::uint8_t r = 1, g = 1, b = 1;
    ColourTable::instance().lookup(name, r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 128);
    ColourTable::instance().lookup("unknown", r, g, b);
    // The three values are unsigned and add up as int, so a zero sum means each one was
    // overwritten, including the 128s left by "teal".
    EXPECT_EQ(r + g + b, 0);
}

TEST(ColourConstants, HaveTheirValues) {
    EXPECT_EQ(transparentColour, Colour(0, 0, 0, true));
    EXPECT_EQ(whiteColour, Colour(255, 255, 255, false));
    EXPECT_EQ(blackColour, Colour(0, 0, 0, false));
}

// Built during this file's static initialisation, which may run before the
// colour table's file: the table must still be there.
const Colour colourMadeAtStartUp("salmon");

TEST(ColourTable, NamesResolveDuringStaticInitialisation) {
    EXPECT_EQ(colourMadeAtStartUp, Colour(250, 128, 114, false));
}

}  // namespace

}  // namespace orbilon
