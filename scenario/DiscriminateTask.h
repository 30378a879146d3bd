#pragma once

#include <orbilon/scenario/Task.h>

namespace orbilon {

class Body;

// Catch discs, avoid capsules. The program's 6 x 4 box holds the agent
// (discs 0.6 apart, midpoint (1, 2), facing +x turned by delta) and one
// object ahead of it: a disc of radius 0.2 or a capsule of half-length 0.2
// and radius 0.1. The first step whose contact list pairs an agent disc
// with the object decides the trial: a disc is caught (success), a capsule
// touched (failure); after `trialSteps` steps without it a disc is missed
// (failure) and a capsule avoided (success). Either way the episode ends.
//
// The start takes five uniform numbers u1..u5 from the episode's generator,
// in this order, whatever the object: delta = (2 u1 - 1) * 15 degrees (the
// agent's angle is delta - pi/2); the object's centre (3 + 2 u2, 1 + 2 u3);
// a disc when u4 < 0.5, else a capsule whose axis angle is pi * u5.
//
// Reward, 0 at every step but the last, which gives 1 for a success and,
// for a disc not caught, (1 - g / g0) / 2, with g the least gap reached
// between the object and the nearer agent disc and g0 the gap at the start.
class DiscriminateTask : public Task {
public:
    static constexpr const char* taskName = "discriminate";
    static constexpr int trialSteps = 500;
    static constexpr double agentX = 1.0;
    static constexpr double agentY = 2.0;
    static constexpr double maxTurn = 0.2617993877991494;  // 15 degrees
    static constexpr double objectMinX = 3.0;
    static constexpr double objectMinY = 1.0;
    static constexpr double objectSpan = 2.0;  // in x and in y
    static constexpr double discRadius = 0.2;
    static constexpr double capsuleHalfLength = 0.2;
    static constexpr double capsuleRadius = 0.1;
    static constexpr double halfTurn = 3.141592653589793;
    static constexpr std::size_t objectIndex = 5;  // after the four walls and the agent

    std::unique_ptr<Task> copy() const override { return std::make_unique<DiscriminateTask>(*this); }
    std::string name() const override { return taskName; }
    bool bringsScene() const override { return true; }
    EpisodeStart drawStart(EpisodeRandom& random, const SceneFile& scene) const override;
    void begin(const EpisodeStart& start, const World& world, const Agent& agent) override;
    double reward(const World& world, const Agent& agent, const StepStart& before) override;
    bool terminated() const override { return decided; }
    TaskOutcome outcome() const override;

    // Whether the last step's contact list pairs an agent disc with `object`.
    static bool touching(const World& world, const Agent& agent, const Body& object);
    // The gap between the object's surface and the nearer agent disc's.
    static double gap(const Agent& agent, const Body& object);

private:
    bool isDisc = false;
    bool decided = false;
    bool succeeded = false;
    int steps = 0;
    double startGap = 0.0;
    double leastGap = 0.0;
};

}  // namespace orbilon
