#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace orbilon {

// Turning Python values into checked C++ values: every failure is a
// ValueError that names what was expected.
namespace checks {

// A contiguous float64 copy of `value` with exactly `shape`; `what` names
// the argument in the message.
pybind11::array_t<double> doubles(pybind11::handle value, std::initializer_list<std::size_t> shape,
                                  const char* what);
// A one-dimensional array of numbers of any length, as doubles.
std::vector<double> doubleVector(pybind11::handle value, const char* what);

// `count` values in [0, 1], none NaN, written to `out` as floats.
void unitValues(pybind11::handle value, std::size_t count, const char* what, float* out);

double finite(pybind11::handle value, const char* what);
double positive(pybind11::handle value, const char* what);
double nonNegative(pybind11::handle value, const char* what);

// A str or os.PathLike as a file name.
std::string path(pybind11::handle value);

std::string shapeText(std::initializer_list<std::size_t> shape);

}  // namespace checks

}  // namespace orbilon
