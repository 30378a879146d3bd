#pragma once

#include <optional>
#include <string>
#include <vector>

#include <orbilon/app/AgentSenses.h>
#include <orbilon/math/Vector2.h>
#include <orbilon/model/World.h>

namespace orbilon {

// What the window shows of a scene beyond the world's own drawing: its
// contacts, the point the mouse holds and the agent's senses. Read under
// the simulation lock.
class SceneView {
public:
    virtual ~SceneView();

    virtual std::vector<World::ContactView> contacts() const = 0;
    // None while nothing is held.
    virtual std::optional<Vector2> grabbedPoint() const = 0;
    // The agent's senses, outputs and neurons; false when the scene has no
    // agent.
    virtual bool senses(AgentSenses& senses) const = 0;
    // Once the scene's episode of a task has ended, how it ended in a few
    // words (e.g. "disc caught — success"); none before, and for a scene
    // without a task.
    virtual std::optional<std::string> episodeEnd() const;
};

}  // namespace orbilon
