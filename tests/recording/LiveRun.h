#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <orbilon/model/World.h>
#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/Recorder.h>
#include <orbilon/recording/RunInfo.h>
#include <orbilon/scenario/Agent.h>

namespace orbilon {

// A run to record, and what it showed at each step, read through the
// bodies' and agents' own accessors.
struct LiveRun {
    std::unique_ptr<World> world;
    std::vector<Agent*> agents;
    RunInfo info;

    // The program's scene driven by the 10-neuron network, blind (its
    // controller gets no eye inputs).
    static LiveRun blindNetwork();
    // Two random-walking agents among discs and a capsule, in a box of 4 x 3.
    static LiveRun twoWalkers(std::uint32_t seed);

    // The bodies in the rows a recording keeps: agents' discs, free discs, capsules.
    std::vector<const Body*> rows() const;
    // What the world shows now, in a recording's layout.
    RecordedStep now() const;
};

// Every step kept, with or without its contacts.
inline RecordingOptions everyStep(bool contacts) {
    RecordingOptions options;
    options.contacts = contacts;
    return options;
}

}  // namespace orbilon
