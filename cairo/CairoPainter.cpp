#include <orbilon/cairo/CairoPainter.h>

#include <cmath>

#include <cairo.h>

#include <orbilon/math/Angles.h>

namespace orbilon {

namespace {

// The toolkit strokes one-pixel lines through pixel centres: with a visible
// pen every shape moves by half a pixel, without one it stays on the grid.
constexpr double pixelCentre = 0.5;
constexpr double penWidth = 1.0;

const std::string noStatus;

}  // namespace

CairoPainter::CairoPainter(int offsetX_, int offsetY_, float scale_)
    : Painter(static_cast<float>(offsetX_), static_cast<float>(offsetY_), scale_, +1, -1),
      // A fresh device context draws with a black pen and a white brush.
      pen(blackColour),
      brush(whiteColour) {}

CairoPainter::~CairoPainter() = default;

void CairoPainter::setContext(cairo_t* context_) {
    context = context_;
    cairo_set_line_width(context, penWidth);
    cairo_set_line_cap(context, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
}

void CairoPainter::select(cairo_t* cr, const Colour& colour) {
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

void CairoPainter::clear() {
    // The picture's background is white.
    cairo_save(context);
    cairo_reset_clip(context);
    select(context, whiteColour);
    cairo_paint(context);
    cairo_restore(context);
}

double CairoPainter::gridShift() const { return pen.transparent ? 0.0 : pixelCentre; }

void CairoPainter::fillAndStroke() {
    if (!brush.transparent) {
        select(context, brush);
        cairo_fill_preserve(context);
    }
    if (!pen.transparent) {
        select(context, pen);
        cairo_stroke_preserve(context);
    }
    cairo_new_path(context);
}

void CairoPainter::drawCircle(float x, float y, float radius) {
    // x grows to the right here, so the length along x is the radius times
    // the scale, truncated as the window's painter does.
    const int r = deviceLengthX(radius);
    const int cx = deviceX(x);
    const int cy = deviceY(y);
    if (r <= 0) return;
    // The toolkit's box (cx - r, cy - r, 2r, 2r), moved to pixel centres.
    const double shift = gridShift();
    cairo_new_sub_path(context);
    cairo_arc(context, cx + shift, cy + shift, r, 0.0, 2.0 * pi);
    cairo_close_path(context);
    fillAndStroke();
}

void CairoPainter::deviceLine(int x1, int y1, int x2, int y2) {
    if (pen.transparent) return;
    cairo_move_to(context, x1 + pixelCentre, y1 + pixelCentre);
    cairo_line_to(context, x2 + pixelCentre, y2 + pixelCentre);
    select(context, pen);
    cairo_stroke(context);
}

void CairoPainter::deviceLine(const ShapeGeometry::Segment& segment) {
    deviceLine(segment.from.x, segment.from.y, segment.to.x, segment.to.y);
}

void CairoPainter::drawLine(float x1, float y1, float x2, float y2) {
    deviceLine(deviceX(x1), deviceY(y1), deviceX(x2), deviceY(y2));
}

void CairoPainter::drawRectangle(float x, float y, float width, float height) {
    const int w = deviceLengthX(width);
    const int h = deviceLengthY(height);
    if (w == 0 || h == 0) return;
    // Signed extents, as the toolkit takes them; with a pen, a pixel shorter
    // towards the far side, so that a negative extent covers one pixel more
    // than its length.
    const double shift = gridShift();
    const double shrink = pen.transparent ? 0.0 : 1.0;
    cairo_rectangle(context, deviceX(x) + shift, deviceY(y) + shift, w - shrink, h - shrink);
    fillAndStroke();
}

void CairoPainter::drawCapsule(float x, float y, float halfLength, float radius, float angle) {
    ShapeGeometry::capsule(*this, x, y, halfLength, radius, angle, outline);
    const double shift = gridShift();
    cairo_move_to(context, outline[0].x + shift, outline[0].y + shift);
    for (std::size_t k = 1; k < outline.size(); ++k)
        cairo_line_to(context, outline[k].x + shift, outline[k].y + shift);
    cairo_close_path(context);
    cairo_set_fill_rule(context, CAIRO_FILL_RULE_EVEN_ODD);
    fillAndStroke();
    cairo_set_fill_rule(context, CAIRO_FILL_RULE_WINDING);
}

void CairoPainter::setBrushColour(Colour colour) { brush = colour; }

void CairoPainter::setPenColour(Colour colour) { pen = colour; }

void CairoPainter::drawArrow(float x1, float y1, float x2, float y2) {
    drawArrow(ShapeGeometry::arrow(*this, x1, y1, x2, y2));
}

void CairoPainter::drawArrow(const ShapeGeometry::Arrow& arrow) {
    deviceLine(arrow.shaft);
    deviceLine(arrow.barbs[0]);
    deviceLine(arrow.barbs[1]);
}

void CairoPainter::showStatus(const std::string& text) { showStatus(text, 0); }

void CairoPainter::showStatus(const std::string& text, int field) {
    if (field < 0) return;
    const auto index = static_cast<std::size_t>(field);
    if (statusTexts.size() <= index) statusTexts.resize(index + 1);
    statusTexts[index] = text;
}

const std::string& CairoPainter::status(int field) const {
    if (field < 0 || static_cast<std::size_t>(field) >= statusTexts.size()) return noStatus;
    return statusTexts[static_cast<std::size_t>(field)];
}

void CairoPainter::drawVector(const Vector2& origin, const Vector2& vector) {
    drawArrow(ShapeGeometry::vector(*this, origin, vector));
}

void CairoPainter::drawTorque(const Vector2& centre, double angle, double torque) {
    ShapeGeometry::torque(*this, centre, angle, torque, segments);
    for (const ShapeGeometry::Segment& segment : segments) deviceLine(segment);
}

}  // namespace orbilon
