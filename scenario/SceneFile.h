#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <orbilon/scenario/Controller.h>

namespace orbilon {

class Agent;
class World;

// A scene as plain numbers: a closed box and the agents, free discs and
// capsules in it. Read from a scene file (docs/scene-format.md) or assembled
// in code, then built into a world. Every body must lie inside the box;
// bodies may overlap each other (their contacts push them apart).
class SceneFile {
public:
    struct AgentPlacement {
        double x;
        double y;
        double angle;
    };
    struct DiscPlacement {
        double radius;
        double x;
        double y;
    };
    struct CapsulePlacement {
        double halfLength;
        double radius;
        double x;
        double y;
        double angle;
    };

    // The add operations throw std::invalid_argument saying what is wrong
    // with the numbers: not finite, not positive, or outside the box.
    SceneFile(double width, double height);
    void addAgent(double x, double y, double angle);
    void addDisc(double radius, double x, double y);
    void addCapsule(double halfLength, double radius, double x, double y, double angle);

    // Throw FileFormatError naming the file, the line and the problem.
    static SceneFile load(const std::string& path);
    static SceneFile read(std::istream& in, const std::string& fileName);
    // Each number as the shortest text that reads back as the same double.
    void write(std::ostream& out) const;

    // Adds to `world`, which should hold no bodies yet: the four walls (left,
    // right, bottom, top), then the agents, the discs and the capsules, each
    // kind in the order added. Agent i decides with controllers[i]; a missing
    // or null one means a clock-seeded random walk. Returns the agents.
    std::vector<Agent*> build(World& world,
                              std::vector<std::unique_ptr<Controller>> controllers = {}) const;

    // The random-walk seed of agent `index` in a run seeded with `runSeed`,
    // so that the agents of a scene walk apart: agent 0 keeps the run's seed
    // and agent i gets runSeed + i * 2654435769 modulo 2^32 (an odd step,
    // 2^32 over the golden ratio), or 1 where that is 0 (0 would mean the
    // clock).
    static std::uint32_t agentSeed(std::uint32_t runSeed, std::size_t index);

    double width;
    double height;
    std::vector<AgentPlacement> agents;
    std::vector<DiscPlacement> discs;
    std::vector<CapsulePlacement> capsules;

private:
    // Throws unless the circle lies inside the box.
    void requireInside(const char* what, double radius, double x, double y) const;
};

}  // namespace orbilon
