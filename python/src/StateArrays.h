#pragma once

#include <string>
#include <vector>

#include <cstdint>

#include <pybind11/numpy.h>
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

// The last step's contact pairs (within the contact tolerance, whatever the
// force) as state() rows, (k, 2), -1 for a wall.
pybind11::array_t<std::int64_t> contactRows(const World& world);

}  // namespace orbilon
