/*
 * Maps colour names to their red, green and blue values. A constant array is copied into a map the
 * first time the table is asked for, and the table is only read from then on. Lookups compare the
 * text of a name exactly, including case, and answer black for a name that is not there.
 */
#include <orbilon/draw/ColourTable.h>

#include <cstring>

namespace orbilon {

namespace {

struct NamedColour {
    const char* name;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// In the order they are entered. "mocassin" is spelt as the table has always spelt it.
const NamedColour namedColours[] = {
    {"black", 0, 0, 0},
    {"gray", 128, 128, 128},
    {"maroon", 128, 0, 0},
    {"purple", 128, 0, 128},
    {"green", 0, 128, 0},
    {"olive", 128, 128, 0},
    {"navy", 0, 0, 128},
    {"teal", 0, 128, 128},
    {"silver", 192, 192, 192},
    {"white", 255, 255, 255},
    {"red", 255, 0, 0},
    {"fuchsia", 255, 0, 255},
    {"lime", 0, 255, 0},
    {"yellow", 255, 255, 0},
    {"blue", 0, 0, 255},
    {"aqua", 0, 255, 255},
    {"indianRed", 205, 92, 92},
    {"darkSalmon", 233, 150, 122},
    {"lightCoral", 240, 128, 128},
    {"salmon", 250, 128, 114},
    {"crimson", 220, 20, 60},
    {"fireBrick", 178, 34, 34},
    {"darkKhaki", 189, 183, 107},
    {"khaki", 240, 230, 140},
    {"paleGoldenRod", 238, 232, 170},
    {"lightGoldenRodYellow", 250, 250, 210},
    {"lightYellow", 255, 255, 224},
    {"lemonChiffon", 255, 250, 205},
    {"gold", 255, 215, 0},
    {"papayaWhip", 255, 239, 213},
    {"mocassin", 255, 228, 181},
    {"cadetBlue", 95, 158, 160},
    {"slateGray", 112, 128, 144},
    {"lightSteelBlue", 176, 196, 222},
    {"steelBlue", 70, 130, 180},
    {"midnightBlue", 25, 25, 112},
    {"lightSalmon", 255, 160, 122},
    {"orange", 255, 165, 0},
    {"oliveDrab", 85, 107, 47},
    {"darkGreen", 0, 100, 0},
    {"lightSeaGreen", 32, 178, 170},
    {"darkSlateBlue", 72, 61, 139},
    {"indigo", 75, 0, 130},
    {"ghostWhite", 248, 248, 255},
    {"whiteSmoke", 245, 245, 245},
    {"antiqueWhite", 250, 235, 215},
    {"beige", 245, 245, 220},
    {"linen", 250, 240, 230},
    {"oldLace", 253, 245, 230},
    {"floralWhite", 255, 250, 240},
    {"ivory", 255, 255, 240},
    {"gainsboro", 220, 220, 220},
    {"lightGray", 211, 211, 211},
    {"darkGray", 169, 169, 169},
    {"dimGray", 105, 105, 105},
    {"darkSlateGray", 47, 79, 79},
    {"lightSlateGray", 119, 136, 153},
    {"cornSilk", 255, 248, 220},
    {"blanchedAlmond", 255, 235, 205},
    {"bisque", 255, 228, 196},
    {"navajoWhite", 255, 222, 173},
    {"wheat", 245, 222, 179},
    {"sandyBrown", 244, 164, 96},
    {"goldenRod", 218, 165, 32},
    {"darkGoldenRod", 184, 134, 11},
    {"peru", 205, 133, 63},
    {"chocolate", 210, 105, 30},
    {"saddleBrown", 139, 69, 19},
    {"brown", 165, 42, 42},
    {"sienna", 160, 82, 45},
    {"darkRed", 139, 0, 0},
    {"burlyWood", 222, 184, 135},
    {"tan", 210, 180, 140},
    {"rosyBrown", 188, 143, 143},
};

}  // namespace

// Orders keys by their text. The default order for const char* would compare addresses, and the
// same name held in another string would not be found. "indianRed" matches, "indianred" does not.
// Neither pointer may be null, as strcmp reads both.
bool ColourTable::TextLess::operator()(const char* a, const char* b) const {
    return std::strcmp(a, b) < 0;
}

// The local static is built by the first call, and the language makes that happen once even when
// several threads arrive together.
const ColourTable& ColourTable::instance() {
    static const ColourTable table;
    return table;
}

ColourTable::ColourTable() {
    for (const NamedColour& entry : namedColours) {
        // The map keeps the pointers, not copies of the names, which works because string literals
        // live as long as the program. emplace leaves an existing key alone, so if a name were
        // entered twice the first entry would win.
        colours.emplace(entry.name, Rgb{entry.red, entry.green, entry.blue});
    }
}

void ColourTable::lookup(const char* name, std::uint8_t& red, std::uint8_t& green,
                         std::uint8_t& blue) const {
    const auto found = colours.find(name);
    // An unknown name gives the same values as "black", so a caller cannot tell the two apart.
    if (found == colours.end()) {
        red = green = blue = 0;
        return;
    }
    red = found->second.red;
    green = found->second.green;
    blue = found->second.blue;
}

}  // namespace orbilon
