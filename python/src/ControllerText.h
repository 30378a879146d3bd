#pragma once

#include <cstdint>
#include <string>

namespace orbilon {

class Controller;

// What a recording says of a controller: a controller file's text, a random
// walk's seed, a Python function's name (not replayable), or that actions
// came from outside.
std::string controllerText(const Controller& controller, std::uint64_t seed);

}  // namespace orbilon
