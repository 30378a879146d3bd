#pragma once

#include <orbilon/scenario/Task.h>

namespace orbilon {

// Reward: the agent's midpoint advance along its heading in each step.
class ForwardTask : public Task {
public:
    static constexpr const char* taskName = "forward";

    // Without randomizeStart every episode starts from the scene itself.
    explicit ForwardTask(bool randomizeStart = true) : randomize(randomizeStart) {}

    std::unique_ptr<Task> copy() const override { return std::make_unique<ForwardTask>(*this); }
    std::string name() const override { return taskName; }
    EpisodeStart drawStart(EpisodeRandom& random, const SceneFile& scene) const override;
    void begin(const EpisodeStart&, const World&, const Agent&) override {}
    double reward(const World& world, const Agent& agent, const StepStart& before) override;

private:
    bool randomize;
};

}  // namespace orbilon
