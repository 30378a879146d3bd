#pragma once

#include <stdexcept>
#include <string>

namespace orbilon {

// A recording that cannot be written or read: the message names the file and
// what is wrong with it.
class RecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace orbilon
