/*
 * Compares steps by the bytes of their values and names the first part that differs in a
 * GoogleTest result. The reward is left to the caller.
 */
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <orbilon/recording/RecordedStep.h>

namespace orbilon {

// Bit for bit, NaN included.
template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    // Equal sizes are checked first so that memcmp stays inside both vectors; empty ones skip it,
    // as their data() may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Stricter than == on zeros: 0.0 and -0.0 count as different.
inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every recorded value of `read` is the live one, to the bit.
inline ::testing::AssertionResult sameStep(const RecordedStep& live, const RecordedStep& read, bool contacts) {
    // When `contacts` is false that part counts as the same, whatever the two lists hold.
    const struct {
        const char* what;
        bool same;
    } parts[] = {
        {"step", live.step == read.step},
        {"time", sameBits(live.time, read.time)},
        {"poses", sameBits(live.poses, read.poses)},
        {"inputs", sameBits(live.inputs, read.inputs)},
        {"sensed", sameBits(live.sensed, read.sensed)},
        {"outputs", sameBits(live.outputs, read.outputs)},
        {"pushes", sameBits(live.pushes, read.pushes)},
        {"neuron states", sameBits(live.neuronStates, read.neuronStates)},
        {"neuron firing", sameBits(live.neuronFiring, read.neuronFiring)},
        {"contacts", !contacts || sameBits(live.contacts, read.contacts)},
    };
    for (const auto& p : parts)
        if (!p.same) return ::testing::AssertionFailure() << p.what << " differ at step " << live.step;
    return ::testing::AssertionSuccess();
}

}  // namespace orbilon
