#pragma once

// Internal to the library: not installed, not part of its interface.

#include <string>
#include <string_view>

namespace orbilon {

// Numbers in the scenario's text files: written as the shortest text that
// reads back as the same double, read without regard to the locale.

// True when `text` is exactly one finite decimal number (an optional sign,
// digits, a point, an exponent); `value` is then set.
bool parseNumber(std::string_view text, double& value);

std::string formatNumber(double value);

}  // namespace orbilon
