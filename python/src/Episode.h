#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <orbilon/math/Vector2.h>
#include <orbilon/scenario/Controller.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

// One learning episode in the program's scene: the action replaces the random
// walk, the built-in tasks' rewards are computed here, and reset() draws a
// start from the episode's own generator.
//
// step(action) makes the action the agent's commands at once, so it drives
// the motion of that very step; the observation is the 35 inputs the agent
// saw in the step's control phase. reset()'s observation is what the agent
// senses at the start: the inputs of one trial step with its drives off,
// which is then undone.
class Episode {
public:
    enum class Task { forward, explore, none };

    static constexpr int observationSize = 35;
    static constexpr int actionSize = 5;
    static constexpr double startShift = 0.2;  // how far reset() moves each free body, at most
    static constexpr double exploreCell = 0.25;

    Episode(Task task, std::uint64_t maxSteps, bool randomizeStart);

    void seed(std::uint64_t seed);
    // Builds the next start; seeds the generator from the system on first use
    // when seed() was never called.
    void reset();
    // Returns the built-in task's reward (0 for Task::none).
    double step(const float* action);

    const float* observation() const { return obs.data(); }
    bool hasStarted() const { return scene != nullptr; }
    bool truncated() const { return stepsTaken >= maxEpisodeSteps; }
    std::uint64_t steps() const { return stepsTaken; }
    std::uint64_t maxSteps() const { return maxEpisodeSteps; }
    Task task() const { return taskKind; }
    bool randomizesStart() const { return randomize; }
    OrbilonWorld& world() { return *scene; }

    // Runs reset() and puts the controller in its initial state, then steps
    // with controller(observation) until truncation, the observation handed
    // over through receive() so that the controller's lesion holds; returns
    // the sum of the rewards, added in step order. Ctrl+C stops it after a
    // whole step (py::error_already_set).
    double rollout(Controller& controller);

private:
    struct Start {
        std::vector<Vector2> shifts;  // free discs, then the capsule
        Vector2 agentMidpoint;
        double agentAngle = 0.0;
        bool placeAgent = false;
    };

    double uniform();  // in [0, 1)
    void drawStart();
    void build(OrbilonWorld& world) const;
    void markCell(const Vector2& p, bool& isNew);

    Task taskKind;
    std::uint64_t maxEpisodeSteps;
    bool randomize;
    std::mt19937_64 generator;
    bool seeded = false;
    Start start;
    std::unique_ptr<OrbilonWorld> scene;
    std::vector<float> obs;
    std::uint64_t stepsTaken = 0;
    int gridColumns;
    int gridRows;
    std::vector<unsigned char> visited;
};

}  // namespace orbilon
