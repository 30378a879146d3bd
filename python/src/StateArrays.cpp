/*
 * Turns a world into NumPy arrays for Python. stateRows sets the numbering of the moving bodies;
 * stateOf fills the body arrays in that order, and contactRows searches the same list to name the
 * partners of a contact by row. stateRowNames walks the bodies by itself under the same rules, so
 * a change to one walk must be made in the other. Nothing is kept between calls: the rows are
 * worked out again from the world as it stands.
 */
#include "StateArrays.h"

#include <algorithm>
#include <cstdint>

#include <pybind11/numpy.h>

#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// The state() row of a contact point's body (a part's own row: an agent's
// disc), -1 for a wall.
py::ssize_t rowOf(const ContactPoint& point, const std::vector<Body*>& rows) {
    // The body itself is looked up before its owner, so an agent's disc finds its own row and the
    // owner serves only when the body has none.
    for (const Body* b : {point.body, point.owner}) {
        const auto found = std::find(rows.begin(), rows.end(), b);
        if (found != rows.end()) return found - rows.begin();
    }
    return -1;
}

}  // namespace

py::array_t<std::int64_t> contactRows(const World& world) {
    const std::vector<Body*> rows = stateRows(world);
    const ContactList& contacts = world.contacts();
    // With no contacts the array still has the shape (0, 2), so its columns can be used without a
    // special case.
    py::array_t<std::int64_t> pairs({static_cast<py::ssize_t>(contacts.size()), py::ssize_t{2}});
    auto out = pairs.mutable_unchecked<2>();
    py::ssize_t i = 0;
    for (const ContactPair& pair : contacts) {
        out(i, 0) = rowOf(pair.first, rows);
        // The second point is read only for a two-sided pair; otherwise the column gets the same
        // -1 as a wall.
        out(i, 1) = pair.twoSided ? rowOf(pair.second, rows) : -1;
        ++i;
    }
    return pairs;
}

// An agent has no row of its own, so rows and body indices drift apart: a wall, a disc, an agent
// and a disc give row 0 for the first disc, 1 and 2 for the agent's discs and 3 for the last. The
// pointers are borrowed from the world and last only as long as its bodies.
std::vector<Body*> stateRows(const World& world) {
    std::vector<Body*> result;
    for (auto& body : world.bodies()) {
        if (dynamic_cast<BorderBody*>(body.get()) != nullptr) continue;
        if (auto* a = dynamic_cast<Agent*>(body.get())) {
            result.push_back(&a->leftDisc());
            result.push_back(&a->rightDisc());
        } else {
            result.push_back(body.get());
        }
    }
    return result;
}

// Agents are numbered from 0, discs and capsules from 1, each kind with its own count: a disc, an
// agent, a capsule and a disc give "disc 1", "agent 0 left disc", "agent 0 right disc", "capsule
// 1", "disc 2".
std::vector<std::string> stateRowNames(const World& world) {
    std::vector<std::string> names;
    int discs = 0;
    int capsules = 0;
    int agentNumber = 0;
    for (auto& body : world.bodies()) {
        Body* b = body.get();
        if (dynamic_cast<BorderBody*>(b) != nullptr) continue;
        if (dynamic_cast<Agent*>(b) != nullptr) {
            const std::string prefix = "agent " + std::to_string(agentNumber++);
            names.push_back(prefix + " left disc");
            names.push_back(prefix + " right disc");
        } else if (dynamic_cast<CapsuleBody*>(b) != nullptr) {
            names.push_back("capsule " + std::to_string(++capsules));
        } else {
            // Whatever is not a wall, an agent or a capsule is named a disc, so a new kind of body
            // needs a branch above.
            names.push_back("disc " + std::to_string(++discs));
        }
    }
    return names;
}

py::dict stateOf(const World& world, const std::vector<Agent*>& agents) {
    const auto rows = stateRows(world);
    const auto m = static_cast<py::ssize_t>(rows.size());
    py::array_t<double> position({m, py::ssize_t{2}});
    py::array_t<double> angle(m);
    py::array_t<double> velocity({m, py::ssize_t{2}});
    py::array_t<double> angularVelocity(m);
    {
        // Unchecked access does no bounds test, so the loop limits must match the shapes given
        // above.
        auto p = position.mutable_unchecked<2>();
        auto a = angle.mutable_unchecked<1>();
        auto v = velocity.mutable_unchecked<2>();
        auto w = angularVelocity.mutable_unchecked<1>();
        for (py::ssize_t i = 0; i < m; ++i) {
            const Body& b = *rows[static_cast<std::size_t>(i)];
            p(i, 0) = b.position.x;
            p(i, 1) = b.position.y;
            a(i) = b.angle;
            v(i, 0) = b.velocity.x;
            v(i, 1) = b.velocity.y;
            w(i) = b.angularVelocity;
        }
    }
    const auto n = static_cast<py::ssize_t>(agents.size());
    py::array_t<double> agentPosition({n, py::ssize_t{2}});
    py::array_t<double> agentAngle(n);
    py::array_t<double> agentAxis(n);
    py::array_t<float> agentInputs({n, py::ssize_t{Agent::inputCount}});
    py::array_t<float> agentSensed({n, py::ssize_t{Agent::inputCount}});
    py::array_t<float> agentOutputs({n, py::ssize_t{Agent::outputCount}});
    {
        auto p = agentPosition.mutable_unchecked<2>();
        auto a = agentAngle.mutable_unchecked<1>();
        auto l = agentAxis.mutable_unchecked<1>();
        auto in = agentInputs.mutable_unchecked<2>();
        auto sensed = agentSensed.mutable_unchecked<2>();
        auto out = agentOutputs.mutable_unchecked<2>();
        for (py::ssize_t i = 0; i < n; ++i) {
            const Agent& agent = *agents[static_cast<std::size_t>(i)];
            p(i, 0) = agent.position.x;
            p(i, 1) = agent.position.y;
            a(i) = agent.angle;
            l(i) = agent.axisLength();
            const auto& inputs = agent.inputs();
            // The width is fixed at inputCount; an agent with fewer inputs has the rest of its row
            // filled with 0.
            for (py::ssize_t k = 0; k < Agent::inputCount; ++k)
                in(i, k) = k < static_cast<py::ssize_t>(inputs.size()) ? inputs[static_cast<std::size_t>(k)] : 0.0f;
            for (py::ssize_t k = 0; k < Agent::inputCount; ++k) sensed(i, k) = agent.sensed()[k];
            // A deciding controller's outputs as they stand, else the last action.
            const Controller& controller = agent.decisionMaker();
            for (py::ssize_t k = 0; k < Agent::outputCount; ++k) {
                const auto index = static_cast<std::size_t>(k);
                if (!controller.decides())
                    out(i, k) = agent.outputs()[index];
                else
                    out(i, k) = index < controller.outputs.size() ? controller.outputs[index] : 0.0f;
            }
        }
    }
    py::dict state;
    state["position"] = position;
    state["angle"] = angle;
    state["velocity"] = velocity;
    state["angular_velocity"] = angularVelocity;
    state["agent_position"] = agentPosition;
    state["agent_angle"] = agentAngle;
    state["agent_axis_length"] = agentAxis;
    state["agent_inputs"] = agentInputs;
    state["agent_sensed"] = agentSensed;
    state["agent_outputs"] = agentOutputs;
    // An empty shape makes a zero-dimensional array. Given no base object, the constructor copies
    // the value, so the temporary vector here and the local `time` below may go away afterwards.
    state["step"] = py::array_t<std::int64_t>(std::vector<py::ssize_t>{},
                                              std::vector<std::int64_t>{world.stepCount()}.data());
    const double time = world.time();
    state["time"] = py::array_t<double>(std::vector<py::ssize_t>{}, &time);
    return state;
}

}  // namespace orbilon
