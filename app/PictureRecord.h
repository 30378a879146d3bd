#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <orbilon/app/AgentSenses.h>
#include <orbilon/draw/RecordingPainter.h>
#include <orbilon/math/Vector2.h>

namespace orbilon {

// What the picture shows of the world, taken down under the simulation lock
// and drawn after it, so that the lock is held only for the world's calls.
struct PictureRecord {
    RecordingPainter scene;
    RecordingPainter contacts;
    bool dragging = false;
    Vector2 dragFrom;
    Vector2 dragTo;
    bool sensesKnown = false;
    AgentSenses senses;
    // How the episode shown ended, once it has.
    std::optional<std::string> episodeEnd;
    // The step the picture shows, for the time beside it.
    std::uint32_t step = 0;
    double stepLength = 0.0;

    bool sameAs(const PictureRecord& other) const;
};

}  // namespace orbilon
