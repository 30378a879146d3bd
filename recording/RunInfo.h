#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orbilon {

// What a recording says of its run as a whole.
struct RunInfo {
    // The bodies as a scene file's text, where they were when the recording
    // started (docs/scene-format.md).
    std::string scene;
    // Per agent: a controller file's text, "random-walk seed N", or
    // "python function NAME, not replayable".
    std::vector<std::string> controllers;
    // Per agent, as Lesion::describe() says it ("" for none).
    std::vector<std::string> lesions;
    std::uint64_t seed = 0;
    std::string task;  // empty without one
    std::string orbilonVersion;

    // The text a random walk's controller entry holds.
    static std::string randomWalk(std::uint64_t seed);
    static std::string pythonFunction(const std::string& name);
};

}  // namespace orbilon
