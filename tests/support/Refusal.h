#pragma once

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace orbilon {

// The message of the std::invalid_argument `f` throws, or a failure.
template <class F>
std::string refusal(F f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    ADD_FAILURE() << "nothing was refused";
    return "";
}

}  // namespace orbilon
