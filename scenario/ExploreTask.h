#pragma once

#include <vector>

#include <orbilon/scenario/Task.h>

namespace orbilon {

// Reward: 1 for each cell of a grid of 0.25-unit squares over the box that
// the agent's midpoint enters for the first time in the episode.
class ExploreTask : public Task {
public:
    static constexpr const char* taskName = "explore";
    static constexpr double cell = 0.25;

    explicit ExploreTask(bool randomizeStart = true) : randomize(randomizeStart) {}

    std::unique_ptr<Task> copy() const override { return std::make_unique<ExploreTask>(*this); }
    std::string name() const override { return taskName; }
    EpisodeStart drawStart(EpisodeRandom& random, const SceneFile& scene) const override;
    void begin(const EpisodeStart& start, const World& world, const Agent& agent) override;
    double reward(const World& world, const Agent& agent, const StepStart& before) override;

private:
    // Marks the cell under p; whether it was new.
    bool mark(const Vector2& p);

    bool randomize;
    int columns = 0;
    int rows = 0;
    std::vector<unsigned char> visited;
};

}  // namespace orbilon
