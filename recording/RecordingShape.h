#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace orbilon {

struct RecordedStep;

// What a recording holds each step, fixed when it starts: the body rows
// named, the number of agents, each agent's neurons, and whether contacts
// are kept.
struct RecordingShape {
    std::vector<std::string> bodyNames;
    std::size_t agentCount = 0;
    std::vector<std::size_t> neuronCounts;  // one per agent
    bool contacts = false;

    std::size_t bodyCount() const { return bodyNames.size(); }
    std::size_t neuronTotal() const {
        std::size_t n = 0;
        for (std::size_t c : neuronCounts) n += c;
        return n;
    }
    // Sizes a step's arrays for this shape (no contacts).
    void size(RecordedStep& step) const;
};

}  // namespace orbilon
