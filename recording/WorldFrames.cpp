/*
 * Turns a live World into the rows of a recording, and its bodies into a scene description. The
 * constructor settles the order of the bodies, each agent's deciding controller and the layout
 * once, and each sample() walks those same lists, so values land under the names given at the
 * start. The lists hold plain pointers, so the world, its bodies and the controllers must outlive
 * this object. One sample() overload prepares a RecordedStep and hands its arrays to the other,
 * which can also write straight into a StepBlock.
 */
#include <orbilon/recording/WorldFrames.h>

#include <algorithm>

#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>
#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/StepRow.h>
#include <orbilon/scenario/Agent.h>

namespace orbilon {

namespace {

// Keeps the order of world.bodies(); the pointers are borrowed from the world.
template <typename Kind>
std::vector<const Kind*> bodiesOf(const World& world) {
    std::vector<const Kind*> found;
    for (const auto& body : world.bodies())
        if (const auto* b = dynamic_cast<const Kind*>(body.get())) found.push_back(b);
    return found;
}

bool isFreeDisc(const Body* b) { return dynamic_cast<const DiscBody*>(b) != nullptr; }

// Advances the caller's pointer by three, so successive calls write successive rows.
void putPose(const Body& b, double*& out) {
    *out++ = b.position.x;
    *out++ = b.position.y;
    *out++ = b.angle;
}

}  // namespace

WorldFrames::WorldFrames(const World& world_, bool contacts, const std::vector<const Controller*>& deciders)
    : world(world_), bodyCount(world_.bodies().size()) {
    for (const auto& body : world.bodies()) {
        const Body* b = body.get();
        // An unknown kind is refused at the start because it would otherwise be left out of the
        // rows unnoticed. Borders are accepted but get no row; sceneOf() uses them for the size.
        const bool known = dynamic_cast<const BorderBody*>(b) != nullptr || dynamic_cast<const Agent*>(b) != nullptr ||
                           dynamic_cast<const CapsuleBody*>(b) != nullptr || isFreeDisc(b);
        if (!known) throw RecordingError("cannot record a world with the body '" + b->name + "' of another kind");
    }
    agentList = bodiesOf<Agent>(world);
    if (deciders.size() > agentList.size())
        throw RecordingError("more deciding controllers than the world has agents");
    for (std::size_t a = 0; a < agentList.size(); ++a) {
        // The list may be shorter than the agents or hold nulls; such agents are recorded with
        // their own decision maker.
        const Controller* given = a < deciders.size() ? deciders[a] : nullptr;
        decidingFor.push_back(given != nullptr ? given : &agentList[a]->decisionMaker());
    }
    // Rows and names are appended together, so index i means the same body in both. Agents count
    // from 0, discs and capsules from 1: one agent and two discs give "agent 0 left disc", "agent
    // 0 right disc", "disc 1", "disc 2".
    int number = 0;
    for (std::size_t a = 0; a < agentList.size(); ++a) {
        const Agent* agent = agentList[a];
        rows.push_back(&agent->leftDisc());
        rows.push_back(&agent->rightDisc());
        const std::string prefix = "agent " + std::to_string(number++);
        layout.bodyNames.push_back(prefix + " left disc");
        layout.bodyNames.push_back(prefix + " right disc");
        // Taken from the deciding controller, the same one whose neurons sample() copies.
        layout.neuronCounts.push_back(decidingFor[a]->neuronCount());
    }
    number = 0;
    for (const DiscBody* d : bodiesOf<DiscBody>(world)) {
        rows.push_back(d);
        layout.bodyNames.push_back("disc " + std::to_string(++number));
    }
    number = 0;
    for (const CapsuleBody* c : bodiesOf<CapsuleBody>(world)) {
        rows.push_back(c);
        layout.bodyNames.push_back("capsule " + std::to_string(++number));
    }
    layout.agentCount = agentList.size();
    layout.contacts = contacts;
}

void WorldFrames::requireSameBodies() const {
    if (world.bodies().size() != bodyCount)
        throw RecordingError("the world's bodies changed after the recording started");
}

std::uint64_t WorldFrames::stepNumber() const { return world.stepCount(); }

void WorldFrames::sample(RecordedStep& step, double reward) const {
    // Three pose numbers per row tell whether the step has been sized; one that fits keeps its
    // storage. Sizing must precede taking the pointers below, since it may move the arrays.
    if (step.poses.size() != rows.size() * 3) layout.size(step);
    // The other overload only appends contacts, so old ones must go first.
    step.contacts.clear();
    sample(StepRow{&step.step, &step.time, step.poses.data(), step.inputs.data(), step.sensed.data(),
                   step.outputs.data(), step.pushes.data(), step.neuronStates.data(), step.neuronFiring.data(),
                   &step.reward, &step.contacts},
           reward);
}

void WorldFrames::sample(const StepRow& row, double reward) const {
    *row.step = world.stepCount();
    *row.time = world.time();
    *row.reward = reward;
    double* pose = row.poses;
    for (const Body* b : rows) putPose(*b, pose);
    // A running offset, since agents may differ in neurons: with counts of 10 and 20, the second
    // agent's values start at 10.
    std::size_t neuron = 0;
    for (std::size_t a = 0; a < agentList.size(); ++a) {
        const Agent& agent = *agentList[a];
        const Controller& c = *decidingFor[a];
        // Asked first: it brings the agent's own controller's inputs up to date.
        std::copy_n(agent.sensed(), Agent::inputCount, row.sensed + a * Agent::inputCount);
        std::copy_n(c.inputs.data(), Agent::inputCount, row.inputs + a * Agent::inputCount);
        std::copy_n(agent.outputs(), Agent::outputCount, row.outputs + a * Agent::outputCount);
        // Four numbers per agent, x and y of the force for side 0 and then side 1, so agent 1
        // starts at 4.
        double* push = row.pushes + a * 4;
        for (int side = 0; side < 2; ++side) {
            *push++ = agent.motorForce(side).x;
            *push++ = agent.motorForce(side).y;
        }
        std::copy_n(c.neuronStates(), c.neuronCount(), row.neuronStates + neuron);
        std::copy_n(c.neuronFiring(), c.neuronCount(), row.neuronFiring + neuron);
        neuron += c.neuronCount();
    }
    if (!layout.contacts) return;
    // As World::contactViews() gives them, without making a list each step.
    for (const ContactPair& pair : world.contacts()) {
        // Each pair makes one row, taken from its first point: position, signed normal and force.
        // These are the five numbers per contact that StepBlock::endRow() counts by.
        const ContactPoint& first = pair.first;
        const Vector2 point = first.owner->position + first.arm;
        const Vector2 normal = static_cast<double>(first.sign) * first.normal;
        row.contacts->insert(row.contacts->end(), {point.x, point.y, normal.x, normal.y, pair.force});
    }
}

// Takes the size from the largest border positions: walls at x 0 and 12 give a width of 12.
// Without borders both sizes stay 0.
SceneFile WorldFrames::sceneOf(const World& world) {
    double width = 0.0;
    double height = 0.0;
    for (const BorderBody* wall : bodiesOf<BorderBody>(world)) {
        width = std::max(width, wall->position.x);
        height = std::max(height, wall->position.y);
    }
    SceneFile scene(width, height);
    // Each kind keeps the world's order, as in the constructor, so scene.discs[0] is the body
    // recorded as "disc 1". An agent is one entry here but two disc rows in the recording.
    for (const Agent* a : bodiesOf<Agent>(world)) scene.agents.push_back({a->position.x, a->position.y, a->angle});
    for (const DiscBody* d : bodiesOf<DiscBody>(world)) scene.discs.push_back({d->radius, d->position.x, d->position.y});
    for (const CapsuleBody* c : bodiesOf<CapsuleBody>(world))
        scene.capsules.push_back({c->halfLength, c->radius, c->position.x, c->position.y, c->angle});
    return scene;
}

}  // namespace orbilon
