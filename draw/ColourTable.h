#pragma once

// Internal to the library: not installed, not part of its interface.

#include <cstddef>
#include <cstdint>
#include <map>

namespace orbilon {

// The process-wide table of named colours. Reached through instance(), which
// builds it on first use, so a colour named during another file's static
// initialisation still finds its values.
class ColourTable {
public:
    struct Rgb {
        std::uint8_t red;
        std::uint8_t green;
        std::uint8_t blue;
    };

    static const ColourTable& instance();

    // Writes the named entry's values, or 0 to all three when there is none.
    void lookup(const char* name, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) const;

    std::size_t size() const { return colours.size(); }

private:
    ColourTable();
    ColourTable(const ColourTable&) = delete;
    ColourTable& operator=(const ColourTable&) = delete;

    // Byte-wise comparison as unsigned characters, as strcmp orders them.
    struct TextLess {
        bool operator()(const char* a, const char* b) const;
    };

    std::map<const char*, Rgb, TextLess> colours;
};

}  // namespace orbilon
