#pragma once

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

namespace orbilon {

class Agent;
class Body;
class World;

// The moving bodies in state() order: every body of the world in order,
// walls left out, each agent as its left disc and then its right disc.
std::vector<Body*> stateRows(const World& world);
std::vector<std::string> stateRowNames(const World& world);

// state() of a world whose agents are `agents`: a dict of NumPy arrays
// (layout in the package's documentation).
pybind11::dict stateOf(const World& world, const std::vector<Agent*>& agents);

}  // namespace orbilon
