#pragma once

#include <cstddef>
#include <vector>

#include <orbilon/recording/RecordingShape.h>
#include <orbilon/scenario/SceneFile.h>

namespace orbilon {

class Agent;
class Body;
class Controller;
class World;
struct RecordedStep;
struct StepRow;

// Reads what a recording keeps of a world after each of its steps. The body
// rows are in the order a scene file builds them: every agent's left and
// right disc, then the free discs, then the capsules, so that a world built
// from sceneOf()'s text has its bodies in the rows' order.
class WorldFrames {
public:
    // Throws RecordingError for a body of a kind no scene file holds.
    // deciders[i], where given and not null, decides for agent i from
    // outside the world: its inputs and neurons are agent i's.
    WorldFrames(const World& world, bool contacts, const std::vector<const Controller*>& deciders = {});

    const RecordingShape& shape() const { return layout; }
    const std::vector<const Agent*>& agents() const { return agentList; }

    // The world as it is now, into a row of this shape; allocates nothing
    // (contacts aside, whose storage grows to the most seen).
    void sample(const StepRow& row, double reward) const;
    void sample(RecordedStep& step, double reward) const;
    // Throws RecordingError when the world's bodies changed since the start.
    void requireSameBodies() const;
    std::uint64_t stepNumber() const;

    // The bodies where they are now, as a scene: the box from the walls'
    // farthest positions, agents at their midpoints and headings.
    static SceneFile sceneOf(const World& world);

private:
    const World& world;
    std::size_t bodyCount;
    std::vector<const Body*> rows;
    std::vector<const Agent*> agentList;
    std::vector<const Controller*> decidingFor;  // per agent
    RecordingShape layout;
};

}  // namespace orbilon
