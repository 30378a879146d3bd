/*
 * Adds render, save_png and save_svg to the World class that Python already has. Each call makes
 * sure that the handle's world is at hand, builds a CairoPicture sized from the box and the scale,
 * and draws the world as it stands. The picture lives for one call, so no drawing state is kept
 * between calls. A bad scale becomes a ValueError and a failed write an OSError.
 */
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "Bindings.h"
#include "Checks.h"
#include "WorldHandle.h"
#include <orbilon/cairo/CairoPicture.h>

namespace orbilon {

namespace py = pybind11;

namespace {

// The window's scale: 100 pixels per world unit.
constexpr double defaultScale = 100.0;

// The box at `scale` pixels per unit, whole pixels enough to hold it.
CairoPicture pictureOf(const WorldHandle& handle, py::handle scaleArgument) {
    // NumPy's float32 is not a Python float, hence the third test; its float64 already passes the
    // second. Without these tests a string would fail only in the cast below, with a different
    // error.
    const bool number = checks::isWhole(scaleArgument) || py::isinstance<py::float_>(scaleArgument) ||
                        py::isinstance(scaleArgument, py::module_::import("numpy").attr("floating"));
    if (!number) {
        throw py::value_error("scale must be a number of pixels per world unit, got " +
                              std::string(py::str(py::type::of(scaleArgument).attr("__name__"))));
    }
    const double scale = scaleArgument.cast<double>();
    // Rounded up so that the far edge is not cut off: a box 6 units wide at scale 33.3 needs 199.8
    // pixels and gets 200.
    const double width = std::ceil(handle.width() * scale);
    const double height = std::ceil(handle.height() * scale);
    // Written as a negation because scale > 0.0 is false for NaN, which is refused this way too.
    // The limit is tested on the doubles, before the casts to int, since converting a value too
    // large for int is undefined.
    if (!(scale > 0.0) || !std::isfinite(scale) || width > CairoPicture::maxSide ||
        height > CairoPicture::maxSide) {
        throw py::value_error("scale must be positive and give a picture of at most " +
                              std::to_string(CairoPicture::maxSide) + " pixels a side, got " +
                              std::string(py::str(scaleArgument)));
    }
    return CairoPicture(static_cast<int>(width), static_cast<int>(height),
                        static_cast<float>(scale));
}

// A file that cannot be written is an OSError, as for Python's own files:
// the reason comes from opening it first.
template <typename Save>
void saving(const std::string& file, Save save) {
    // Stays outside the try block, so that its own exception goes to Python unchanged.
    checks::writable(file);
    try {
        save();
    } catch (const std::runtime_error& e) {
        // error_already_set takes over the pending Python error, so the error has to be set first.
        PyErr_SetString(PyExc_OSError, e.what());
        throw py::error_already_set();
    }
}

}  // namespace

void bindPictures(py::module_& m) {
    // Fetches the existing class by name, so World has to be registered on m before this runs;
    // otherwise attr raises AttributeError.
    auto world = py::reinterpret_borrow<py::class_<WorldHandle>>(m.attr("World"));
    world
        .def(
            "render",
            [](WorldHandle& h, py::handle scale) {
                h.requireAtHand();
                const CairoPicture picture = pictureOf(h, scale);
                const std::vector<std::uint8_t> rgb = picture.renderRgb(h.world());
                // Height comes before width because the pixels lie row by row, three bytes each.
                // The flat copy below needs the product of the shape to equal rgb.size(): 600 by
                // 400 pixels are 720000 bytes.
                py::array_t<std::uint8_t> result({static_cast<py::ssize_t>(picture.height()),
                                                  static_cast<py::ssize_t>(picture.width()),
                                                  static_cast<py::ssize_t>(3)});
                std::copy(rgb.begin(), rgb.end(), result.mutable_data());
                return result;
            },
            py::arg("scale") = defaultScale,
            "The picture the window shows, as an RGB uint8 array of shape (H, W, 3): rows from "
            "the top, world (0, 0) at the bottom-left corner, `scale` pixels per world unit.")
        .def(
            "save_png",
            [](WorldHandle& h, py::handle path, py::handle scale) {
                h.requireAtHand();
                const CairoPicture picture = pictureOf(h, scale);
                // Scale and path are both settled before saving() touches the file, so a refused
                // argument leaves an existing file alone.
                const std::string file = checks::path(path);
                saving(file, [&] { picture.savePng(h.world(), file); });
            },
            py::arg("path"), py::arg("scale") = defaultScale,
            "Writes render(scale) as a PNG file; OSError if it cannot be written.")
        .def(
            "save_svg",
            [](WorldHandle& h, py::handle path, py::handle scale) {
                h.requireAtHand();
                const CairoPicture picture = pictureOf(h, scale);
                const std::string file = checks::path(path);
                saving(file, [&] { picture.saveSvg(h.world(), file); });
            },
            py::arg("path"), py::arg("scale") = defaultScale,
            "Writes the same picture as an SVG file, sized in pixels; OSError if it cannot be "
            "written.");
}

}  // namespace orbilon
