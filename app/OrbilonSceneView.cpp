/*
 * Reads a world for the window: show() looks up the episode and the first agent once, and the
 * other methods answer from those pointers. They own nothing, so show() must be called again when
 * the world is replaced.
 */
#include <orbilon/app/OrbilonSceneView.h>

#include <cstdio>

#include <orbilon/app/EpisodeWorld.h>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/CtrnnController.h>

namespace orbilon {

void OrbilonSceneView::show(const World* world_) {
    world = world_;
    // Cleared first, so that a null world leaves no pointer into the earlier one.
    agent = nullptr;
    episode = dynamic_cast<const EpisodeWorld*>(world);
    if (world == nullptr) return;
    for (const auto& body : world->bodies()) {
        agent = dynamic_cast<const Agent*>(body.get());
        if (agent != nullptr) return;
    }
}

std::vector<World::ContactView> OrbilonSceneView::contacts() const {
    if (world == nullptr) return {};
    return world->contactViews();
}

std::optional<Vector2> OrbilonSceneView::grabbedPoint() const {
    return world ? world->grabbedPoint() : std::nullopt;
}

// Returns false without touching the caller's senses when the world has no agent.
bool OrbilonSceneView::senses(AgentSenses& senses) const {
    if (agent == nullptr) return false;
    const Controller* decider = episode != nullptr ? episode->decider() : nullptr;
    const Controller& controller = decider != nullptr ? *decider : agent->decisionMaker();
    // What the deciding controller was handed as sensed; its own inputs are
    // 0 where lesioned.
    if (decider != nullptr) {
        senses.inputs = episode->received();
    } else {
        senses.inputs.assign(agent->sensed(), agent->sensed() + Agent::inputCount);
    }
    senses.outputs.assign(controller.outputs.begin(), controller.outputs.end());
    const double* firing = controller.neuronFiring();
    // Cleared for controllers without neurons too, so a reused object does not keep old firings.
    senses.neurons.clear();
    if (firing != nullptr) {
        for (std::size_t i = 0; i < controller.neuronCount(); ++i)
            senses.neurons.push_back(static_cast<float>(firing[i]));
    }
    senses.heldInputs = controller.lesion().heldMask();
    senses.clampedNeurons = 0;
    for (const Lesion::Clamp& clamp : controller.lesion().clamps()) {
        // Clamps on neurons 0 and 2 give the mask 5; neurons from maxNeurons on get no bit.
        if (clamp.neuron < CtrnnController::maxNeurons) senses.clampedNeurons |= std::uint64_t{1} << clamp.neuron;
    }
    return true;
}

std::optional<std::string> OrbilonSceneView::episodeEnd() const {
    if (episode == nullptr || !episode->over()) return std::nullopt;
    return outcomeText(episode->outcome(), episode->steps(), episode->totalReward());
}

std::string OrbilonSceneView::outcomeText(const TaskOutcome& outcome, std::uint64_t steps, double totalReward) {
    if (!outcome.judged) {
        // The longest text fits: 34 fixed characters, up to 20 digits of steps and up to 13
        // characters for the return.
        char text[96];
        std::snprintf(text, sizeof text, "episode over after %llu steps, return %.6g",
                      static_cast<unsigned long long>(steps), totalReward);
        return text;
    }
    const char* verdict = outcome.success ? "success" : "failure";
    std::string what;
    if (outcome.object == "disc") {
        what = outcome.success ? "disc caught" : "disc not caught";
    } else if (outcome.object == "capsule") {
        what = outcome.success ? "capsule avoided" : "capsule touched";
    } else {
        // Any other object is shown by its own name, so "ball" with a failure gives "ball", the
        // dash and "failure".
        what = outcome.object.empty() ? "episode over" : outcome.object;
    }
    return what + " \u2014 " + verdict;
}

}  // namespace orbilon
