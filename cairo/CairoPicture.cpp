/*
 * Renders a simulation world off screen with Cairo, to RGB bytes in memory or to a PNG or SVG
 * file. Each output method makes its own surface, hands it to one shared helper that paints the
 * whole picture through a CairoPainter, then reads or writes the result. Surfaces and contexts are
 * held by unique_ptr, so they are released even when an exception leaves a method. Between calls
 * only the size and scale are kept.
 */
#include <orbilon/cairo/CairoPicture.h>

#include <memory>
#include <stdexcept>

#include <cairo-svg.h>
#include <cairo.h>

#include <orbilon/cairo/CairoPainter.h>
#include <orbilon/model/SimulationWorld.h>

namespace orbilon {

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

void draw(cairo_surface_t* surface, SimulationWorld& world, int height, float scale) {
    Context context(cairo_create(surface));
    CairoPainter painter(0, height, scale);
    // Must come before clear(): a new painter has a null context.
    painter.setContext(context.get());
    painter.clear();
    world.draw(painter);
    // Completes pending drawing, so that renderRgb may read the pixel memory directly afterwards.
    cairo_surface_flush(surface);
}

void check(cairo_status_t status, const std::string& path) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(path + ": cannot be written: " + cairo_status_to_string(status));
    }
}

}  // namespace

CairoPicture::CairoPicture(int width_, int height_, float scale_)
    : pixelsWide(width_), pixelsHigh(height_), scale(scale_) {
    // Accepts 1 and 16384, rejects 0 and 16385.
    if (width_ <= 0 || height_ <= 0 || width_ > maxSide || height_ > maxSide) {
        throw std::invalid_argument("a picture of " + std::to_string(width_) + " x " +
                                    std::to_string(height_) + " pixels: each side must be 1 to " +
                                    std::to_string(maxSide));
    }
}

std::vector<std::uint8_t> CairoPicture::renderRgb(SimulationWorld& world) const {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelsWide, pixelsHigh));
    draw(surface.get(), world, pixelsHigh, scale);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixelsWide) * pixelsHigh * 3);
    std::uint8_t* out = rgb.data();
    // Rows are stepped by Cairo's stride, which is in bytes and may include padding, so the pixel
    // pointer is worked out afresh for each row.
    for (int row = 0; row < pixelsHigh; ++row) {
        // Native-endian 32-bit words: 0x00RRGGBB.
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(data + row * stride);
        for (int column = 0; column < pixelsWide; ++column) {
            const std::uint32_t p = pixels[column];
            *out++ = static_cast<std::uint8_t>(p >> 16);
            *out++ = static_cast<std::uint8_t>(p >> 8);
            *out++ = static_cast<std::uint8_t>(p);
        }
    }
    return rgb;
}

void CairoPicture::savePng(SimulationWorld& world, const std::string& path) const {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelsWide, pixelsHigh));
    draw(surface.get(), world, pixelsHigh, scale);
    check(cairo_surface_write_to_png(surface.get(), path.c_str()), path);
}

void CairoPicture::saveSvg(SimulationWorld& world, const std::string& path) const {
    Surface surface(cairo_svg_surface_create(path.c_str(), pixelsWide, pixelsHigh));
    // An unopenable path already shows in the new surface's status, so the method stops before
    // drawing the world.
    check(cairo_surface_status(surface.get()), path);
    // Sizes in pixels, not points: viewers show it at the picture's size.
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    draw(surface.get(), world, pixelsHigh, scale);
    // Finishing writes out the rest of the document, so write errors can only be seen by a status
    // check after it. Leaving this to the destructor would lose them.
    cairo_surface_finish(surface.get());
    check(cairo_surface_status(surface.get()), path);
}

}  // namespace orbilon
