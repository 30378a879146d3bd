#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/ExternalController.h>
#include <orbilon/scenario/LinearController.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include "support/StateHash.h"

namespace orbilon {

namespace {

// A controller whose every output depends on many inputs.
std::unique_ptr<LinearController> mixingController() {
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> weight(-1.0, 1.0);
    LinearController::Weights weights{};
    for (double& w : weights) w = weight(generator);
    return std::make_unique<LinearController>(weights, LinearController::Bias{0.5, 0.5, 0.5, 0.5, 0.5});
}

std::uint64_t hashOf(const World& world) {
    StateHash hash;
    hash.add(world);
    hash.addEyes(world);
    return hash.value();
}

// Acting from outside on what the agent sensed is the control phase moved
// out of the step: the two runs agree to the bit, step by step.
TEST(AgentAction, ActingFromOutsideMatchesTheControlPhase) {
    OrbilonWorld decided(mixingController());
    OrbilonWorld driven(std::make_unique<ExternalController>(Agent::inputCount, Agent::outputCount));
    std::unique_ptr<LinearController> outside = mixingController();
    for (int step = 0; step < 2000; ++step) {
        decided.step();
        driven.step();
        outside->inputs = driven.agent().inputs();
        outside->compute();
        driven.agent().act(outside->outputs.data());
        ASSERT_EQ(hashOf(driven), hashOf(decided)) << "step " << step;
    }
    for (int k = 0; k < Agent::outputCount; ++k)
        EXPECT_EQ(driven.agent().outputs()[k], decided.agent().outputs()[k]) << k;
}

// An agent driven from outside keeps acting on its last action; the control
// phase still fills its inputs.
TEST(AgentAction, AnAgentDrivenFromOutsideKeepsItsLastAction) {
    OrbilonWorld world(std::make_unique<ExternalController>(Agent::inputCount, Agent::outputCount));
    Agent& agent = world.agent();
    EXPECT_EQ(agent.driveForce(0), 0.0);
    EXPECT_EQ(agent.restLength(), Agent::maxRestLength);

    const float turn[Agent::outputCount] = {1.0f, 0.0f, 0.0f, 1.0f, 0.25f};
    agent.act(turn);
    for (int i = 0; i < 50; ++i) world.step();
    const double axisBefore = agent.axisLength();
    world.step();
    EXPECT_EQ(agent.driveCommand(1), 1.0);
    EXPECT_EQ(agent.driveCommand(0), -1.0);
    EXPECT_EQ(agent.driveForce(1), Agent::maxDriveForce);
    EXPECT_EQ(agent.restLength(), Agent::maxRestLength * 0.25);
    EXPECT_EQ(agent.outputs()[4], 0.25f);
    EXPECT_EQ(agent.inputs()[30], static_cast<float>(axisBefore / Agent::maxRestLength));
}

}  // namespace

}  // namespace orbilon
