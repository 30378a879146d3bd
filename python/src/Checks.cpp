/*
 * Turns Python arguments into plain C++ values, or throws an error that names the argument, what
 * was expected and what came instead. Arrays go through numbers(), which settles that the input is
 * numeric before its shape or values are looked at; ints go through whole(), and real numbers
 * through finite(). A wrong type or value gives ValueError, an index out of range IndexError, and
 * a file that cannot be opened OSError. The functions call into Python throughout, so the caller
 * must hold the interpreter lock.
 */
#include "Checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace orbilon {

namespace py = pybind11;

namespace checks {

// Writes a shape the way Python prints a tuple: {35} gives "(35,)", with the comma that marks a
// single item, and {2, 3} gives "(2, 3)".
std::string shapeText(std::initializer_list<std::size_t> shape) {
    std::ostringstream text;
    text << '(';
    std::size_t i = 0;
    for (std::size_t n : shape) {
        text << n;
        if (shape.size() == 1) text << ',';
        if (++i < shape.size()) text << ", ";
    }
    text << ')';
    return text.str();
}

namespace {
// Uses the same format as shapeText(), so the expected and the actual shape in a message can be
// compared directly. An array without dimensions gives "()".
std::string shapeOf(const py::array& a) {
    std::ostringstream text;
    text << '(';
    for (py::ssize_t i = 0; i < a.ndim(); ++i) {
        text << a.shape(i);
        if (a.ndim() == 1) text << ',';
        if (i + 1 < a.ndim()) text << ", ";
    }
    text << ')';
    return text.str();
}

// Marked noreturn because callers go on after a failed test without an else and rely on never
// getting there.
[[noreturn]] void fail(const std::string& message) { throw py::value_error(message); }

std::string typeName(py::handle value) {
    return std::string(py::str(py::type::of(value).attr("__name__")));
}
}  // namespace

namespace {
// `value` as a NumPy array of numbers, or a ValueError that starts with `expected`.
py::array numbers(py::handle value, const std::string& expected) {
    // These are refused before NumPy sees them, so the message names the Python type. A list of
    // strings passes this test and is caught below by its dtype.
    if (value.is_none() || py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value))
        fail(expected + ", got " + std::string(py::str(py::type::of(value).attr("__name__"))));
    py::array raw;
    try {
        // ensure() gives a null array where NumPy cannot make one, and the catch brings a thrown
        // error to the same form, so one test below covers both.
        raw = py::array::ensure(value);
    } catch (const py::error_already_set&) {
        raw = py::array();
    }
    // The null test must come first, as a null array has no dtype to ask for. The kinds refused
    // are objects, text, bytes and complex numbers; bools pass and become 0.0 or 1.0.
    if (!raw || raw.dtype().kind() == 'O' || raw.dtype().kind() == 'U' ||
        raw.dtype().kind() == 'S' || raw.dtype().kind() == 'c') {
        fail(expected + ", got " +
             (raw ? "dtype " + std::string(py::str(raw.dtype()))
                  : std::string(py::str(py::type::of(value).attr("__name__")))));
    }
    return raw;
}
}  // namespace

py::array_t<double> doubles(py::handle value, std::initializer_list<std::size_t> shape,
                            const char* what) {
    const std::string expected =
        std::string(what) + " must be an array of numbers of shape " + shapeText(shape);
    py::array raw = numbers(value, expected);
    // Comparing the number of dimensions first keeps raw.shape(i) within the axes that exist. The
    // match is exact, with no broadcasting: (1, 5) is refused where (5,) is expected.
    bool same = static_cast<std::size_t>(raw.ndim()) == shape.size();
    if (same) {
        std::size_t i = 0;
        for (std::size_t n : shape) same = same && static_cast<std::size_t>(raw.shape(i++)) == n;
    }
    if (!same) fail(expected + ", got shape " + shapeOf(raw));
    // Gives float64 values in contiguous row-major order. An array that already has that form may
    // be returned without a copy, so treat the result as read-only: it can be the caller's own
    // memory.
    return py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(raw);
}

std::vector<double> doubleVector(py::handle value, const char* what) {
    const std::string expected = std::string(what) + " must be a one-dimensional array of numbers";
    py::array raw = numbers(value, expected);
    if (raw.ndim() != 1) fail(expected + ", got shape " + shapeOf(raw));
    auto a = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(raw);
    // Copying from a plain pointer range is right only because c_style made the data contiguous; a
    // slice such as a[::2] has gaps until then. An empty array gives an empty vector.
    return std::vector<double>(a.data(), a.data() + a.size());
}

// Writes count floats to out, which must have room for them. Values are stored as they are
// checked, so after an exception out may be partly overwritten: with 0.2 and 1.5, the 0.2 is
// already there.
void unitValues(py::handle value, std::size_t count, const char* what, float* out) {
    // The common case, a float32 array of the right shape, without copies.
    if (py::isinstance<py::array_t<float>>(value)) {
        auto a = py::reinterpret_borrow<py::array_t<float>>(value);
        // A float32 array of the wrong shape is not refused here but falls through to doubles(),
        // which words the error.
        if (a.ndim() == 1 && static_cast<std::size_t>(a.shape(0)) == count) {
            // Skips bounds checks, which the shape test above makes possible, but still follows
            // strides, so a sliced array is read correctly.
            auto v = a.unchecked<1>();
            for (std::size_t i = 0; i < count; ++i) {
                const float x = v(static_cast<py::ssize_t>(i));
                // Written as a negated range test because NaN fails both comparisons and is
                // refused this way.
                if (!(x >= 0.0f && x <= 1.0f))
                    fail(std::string(what) + " must be " + std::to_string(count) +
                         " values in [0, 1], got " + std::string(py::repr(value)));
                out[i] = x;
            }
            return;
        }
    }
    auto a = doubles(value, {count}, what);
    auto v = a.unchecked<1>();
    for (std::size_t i = 0; i < count; ++i) {
        const double x = v(static_cast<py::ssize_t>(i));
        // Tested as a double, before rounding: 1.00000001 is refused, although the cast below
        // would make it exactly 1.0f.
        if (!(x >= 0.0 && x <= 1.0))
            fail(std::string(what) + " must be " + std::to_string(count) +
                 " values in [0, 1], got " + std::string(py::repr(value)));
        out[i] = static_cast<float>(x);
    }
}

std::string path(py::handle value) {
    // The bytes the system takes, as open() makes them.
    const bool pathLike = py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) ||
                          py::hasattr(value, "__fspath__");
    // An int is turned down too, although Python's open() would take it as a file descriptor.
    if (!pathLike) fail("path must be a str, bytes or os.PathLike, got " + typeName(value));
    const auto name = py::module_::import("os").attr("fsencode")(value).cast<std::string>();
    // C file functions stop at the first null, so "a\0b" would otherwise open the file "a".
    if (name.find('\0') != std::string::npos) fail("path must not hold a null character");
    return name;
}

bool isWhole(py::handle value) {
    // Python's bool is a subclass of int, so it has to be ruled out before the int test or True
    // would pass as 1.
    if (PyBool_Check(value.ptr())) return false;
    if (PyLong_Check(value.ptr())) return true;
    return py::isinstance(value, py::module_::import("numpy").attr("integer"));
}

// Returns a null object instead of throwing, which lets a caller try another meaning for the
// value; the caller must test the result before using it.
py::object wholeOrNull(py::handle value) {
    if (!isWhole(value)) return py::object();
    return py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
}

namespace {

// A whole number as a Python int, or `expected` + the type it has.
py::int_ whole(py::handle value, const std::string& expected) {
    if (!isWhole(value)) fail(expected + ", got " + typeName(value));
    // PyNumber_Index() returns a new reference, so it is stolen, not borrowed, or it would leak.
    // It also turns a NumPy integer into a plain Python int.
    return py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
}
}  // namespace

// Both bounds are inclusive. The comparisons are made between Python ints, which have no size
// limit, so -1 and 2**70 are refused before the cast to 64 bits could fail on them.
std::uint64_t count(py::handle value, const char* what, std::uint64_t low, std::uint64_t high,
                    const char* alternative) {
    const bool unbounded = high == std::numeric_limits<std::uint64_t>::max();
    std::string expected = std::string(what) + " must be " +
                           (alternative ? std::string(alternative) + " or " : std::string()) +
                           "an int " +
                           (unbounded ? "of " + std::to_string(low) + " or more"
                                      : "from " + std::to_string(low) + " to " + std::to_string(high));
    const py::int_ n = whole(value, expected);
    // The upper limit is mentioned only to someone who passed it: -1 gets "of 0 or more", while
    // 2**64 gets "of 0 or more and below 2**64".
    if (unbounded && n > py::int_(high)) expected += " and below 2**64";
    if (n < py::int_(low) || n > py::int_(high)) fail(expected + ", got " + std::string(py::repr(n)));
    return n.cast<std::uint64_t>();
}

std::size_t index(py::handle value, const char* what, std::size_t size, const std::string& range) {
    const py::int_ n = whole(value, std::string(what) + " must be an int index");
    // Negative numbers do not count from the end as they do in Python lists, so -1 is out of
    // range. With size 0 nothing passes.
    if (n < py::int_(0) || n >= py::int_(size))
        throw py::index_error(std::string(what) + " index " + std::string(py::repr(n)) +
                              " out of range: " + range);
    return n.cast<std::size_t>();
}

py::tuple pickled(py::handle state, std::initializer_list<std::size_t> sizes, const char* what) {
    // The tuple test comes first so that py::len() is not called on an object that may have no
    // length.
    const bool fits = py::isinstance<py::tuple>(state) &&
                      std::find(sizes.begin(), sizes.end(), py::len(state)) != sizes.end();
    if (!fits) {
        std::string counts;
        for (std::size_t n : sizes) counts += (counts.empty() ? "" : " or ") + std::to_string(n);
        const bool one = sizes.size() == 1 && *sizes.begin() == 1;
        fail(std::string("a pickled ") + what + " must be a tuple of " + counts + (one ? " item" : " items") +
             ", got " +
             (py::isinstance<py::tuple>(state) ? std::to_string(py::len(state)) + " items"
                                               : typeName(state)));
    }
    return py::reinterpret_borrow<py::tuple>(state);
}

// Opening with "wb" is a real change on disk: a missing file is created and an existing one is
// emptied. Call it only for a file that is about to be written.
void writable(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        // Reads errno, so no other call may come between it and the failed fopen(). Python picks
        // the fitting subclass, such as FileNotFoundError.
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    std::fclose(file);
}

double finite(py::handle value, const char* what) {
    // Besides ints and floats this takes any object with __float__, such as a NumPy scalar. A bool
    // is an int to Python and passes as 0.0 or 1.0.
    if (!py::isinstance<py::int_>(value) && !py::isinstance<py::float_>(value) &&
        !(py::hasattr(value, "__float__") && !py::isinstance<py::str>(value)))
        fail(std::string(what) + " must be a number, got " +
             std::string(py::str(py::type::of(value).attr("__name__"))));
    const double x = value.cast<double>();
    if (!std::isfinite(x)) fail(std::string(what) + " must be a finite number, got " + std::to_string(x));
    return x;
}

double positive(py::handle value, const char* what) {
    const double x = finite(value, what);
    if (!(x > 0.0)) fail(std::string(what) + " must be greater than 0, got " + std::to_string(x));
    return x;
}

double nonNegative(py::handle value, const char* what) {
    const double x = finite(value, what);
    // Negative zero is not below 0 and passes here, whereas positive() refuses both zeros.
    if (x < 0.0) fail(std::string(what) + " must be 0 or more, got " + std::to_string(x));
    return x;
}

}  // namespace checks

}  // namespace orbilon
