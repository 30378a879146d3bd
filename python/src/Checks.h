#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

namespace orbilon {

// Turning Python values into checked C++ values: every failure is a
// ValueError that names what was expected (an IndexError or OSError where
// said).
namespace checks {

// A contiguous float64 copy of `value` with exactly `shape`; `what` names
// the argument in the message.
pybind11::array_t<double> doubles(pybind11::handle value, std::initializer_list<std::size_t> shape,
                                  const char* what);
// A one-dimensional array of numbers of any length, as doubles.
std::vector<double> doubleVector(pybind11::handle value, const char* what);

// `count` values in [0, 1], none NaN, written to `out` as floats.
void unitValues(pybind11::handle value, std::size_t count, const char* what, float* out);

// Whole numbers: a Python int or a NumPy integer, never a bool (nor a float,
// however whole). `what` must be an int from `low` to `high` ("an int of
// `low` or more" when `high` is the largest uint64), else ValueError; where
// something else is accepted too, `alternative` says what ("None (all
// cores)" gives "threads must be None (all cores) or an int ...").
std::uint64_t count(pybind11::handle value, const char* what, std::uint64_t low = 0,
                    std::uint64_t high = std::numeric_limits<std::uint64_t>::max(),
                    const char* alternative = nullptr);
// A whole number as count() takes, naming one of `size` things: outside 0 to
// size - 1 (negative included) it is an IndexError "<what> index N out of
// range: <range>".
std::size_t index(pybind11::handle value, const char* what, std::size_t size, const std::string& range);
// True for an int or a NumPy integer, never a bool.
bool isWhole(pybind11::handle value);
// The value as a Python int when isWhole, else a null object.
pybind11::object wholeOrNull(pybind11::handle value);

double finite(pybind11::handle value, const char* what);
double positive(pybind11::handle value, const char* what);
double nonNegative(pybind11::handle value, const char* what);

// A str, bytes or os.PathLike as the file name the system takes, as open()
// makes it; anything else, or a name with a null character, is a ValueError.
std::string path(pybind11::handle value);
// An OSError as Python's own files raise (FileNotFoundError and the like,
// with the reason and the file name) unless `path` can be opened for writing;
// the file is then created or emptied.
void writable(const std::string& path);

std::string shapeText(std::initializer_list<std::size_t> shape);

// The tuple a `what` was pickled as, of one of the sizes `sizes`; another
// value is a ValueError.
pybind11::tuple pickled(pybind11::handle state, std::initializer_list<std::size_t> sizes,
                        const char* what);
// Unpickling: build(the tuple), where an item that does not cast (a cast of
// the wrong type) is a ValueError naming `what`.
template <class Build>
auto unpickled(pybind11::handle state, std::initializer_list<std::size_t> sizes, const char* what,
               Build build) -> decltype(build(std::declval<pybind11::tuple>())) {
    pybind11::tuple items = pickled(state, sizes, what);
    try {
        return build(items);
    } catch (const pybind11::cast_error&) {
        throw pybind11::value_error(std::string("a pickled ") + what +
                                    " holds an item of the wrong type");
    }
}

}  // namespace checks

}  // namespace orbilon
