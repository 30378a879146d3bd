#include <orbilon/cairo/CairoPainter.h>

#include <cmath>

#include <cairo.h>

#include <orbilon/math/Angles.h>

namespace orbilon {

namespace {

// Trigonometric constants of the capsule outline and the arrow barbs, in
// single precision, as the window's painter has them.
struct PainterConstants {
    float cos36;
    float sin36;
    float cos72;
    float sin72;
    float cosBarb;
    float sinBarb;
    double vectorFactor;
};

const PainterConstants& constants() {
    static const PainterConstants values = {
        std::cos(static_cast<float>(2.0 * pi / 10.0)),
        std::sin(static_cast<float>(2.0 * pi / 10.0)),
        std::cos(static_cast<float>(4.0 * pi / 10.0)),
        std::sin(static_cast<float>(4.0 * pi / 10.0)),
        std::cos(static_cast<float>(pi / 8.0)),
        std::sin(static_cast<float>(pi / 8.0)),
        0.3 / 0.2,
    };
    return values;
}

constexpr float barbLength = 0.08f;
constexpr float torqueStartRadius = 0.1f;
constexpr float torqueShrinkRate = 0.05f;
constexpr double torqueArcScale = 50.0;
constexpr double torqueArcUnit = 1.2;
constexpr int torqueMaxSegments = 50;
constexpr double torqueStepTime = 0.02;
constexpr double torqueHeadSize = 0.04;

// The toolkit strokes one-pixel lines through pixel centres: with a visible
// pen every shape moves by half a pixel, without one it stays on the grid.
constexpr double pixelCentre = 0.5;
constexpr double penWidth = 1.0;

struct Offset {
    float x;
    float y;
};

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
    const PainterConstants& c = constants();
    const float u = halfLength * std::cos(angle);
    const float v = halfLength * std::sin(angle);

    Offset o[6];
    o[0] = {radius * std::sin(angle), -radius * std::cos(angle)};
    o[1] = {c.cos36 * o[0].x - c.sin36 * o[0].y, c.sin36 * o[0].x + c.cos36 * o[0].y};
    o[2] = {c.cos72 * o[0].x - c.sin72 * o[0].y, c.sin72 * o[0].x + c.cos72 * o[0].y};
    o[3] = {-c.cos72 * o[0].x - c.sin72 * o[0].y, c.sin72 * o[0].x - c.cos72 * o[0].y};
    o[4] = {-c.cos36 * o[0].x - c.sin36 * o[0].y, c.sin36 * o[0].x - c.cos36 * o[0].y};
    o[5] = {-o[0].x, -o[0].y};

    const double xd = x;
    const double yd = y;
    int px[12];
    int py[12];
    for (int k = 0; k < 6; ++k) {
        px[k] = deviceX(xd + u + o[k].x);
        py[k] = deviceY(yd + v + o[k].y);
        px[k + 6] = deviceX(xd - u - o[k].x);
        py[k + 6] = deviceY(yd - v - o[k].y);
    }
    const double shift = gridShift();
    cairo_move_to(context, px[0] + shift, py[0] + shift);
    for (int k = 1; k < 12; ++k) cairo_line_to(context, px[k] + shift, py[k] + shift);
    cairo_close_path(context);
    cairo_set_fill_rule(context, CAIRO_FILL_RULE_EVEN_ODD);
    fillAndStroke();
    cairo_set_fill_rule(context, CAIRO_FILL_RULE_WINDING);
}

void CairoPainter::setBrushColour(Colour colour) { brush = colour; }

void CairoPainter::setPenColour(Colour colour) { pen = colour; }

void CairoPainter::drawArrow(float x1, float y1, float x2, float y2) {
    drawLine(x1, y1, x2, y2);
    const float dx = x1 - x2;
    const float dy = y1 - y2;
    const float len = std::sqrt(dx * dx + dy * dy);
    float bx;
    float by;
    if (len < 2.0f * barbLength) {
        bx = dx * 0.5f;
        by = dy * 0.5f;
    } else {
        const float f = barbLength / len;
        bx = dx * f;
        by = dy * f;
    }
    const PainterConstants& c = constants();
    drawLine(x2, y2, x2 + c.cosBarb * bx - c.sinBarb * by, y2 + c.sinBarb * bx + c.cosBarb * by);
    drawLine(x2, y2, x2 + c.cosBarb * bx + c.sinBarb * by, y2 - c.sinBarb * bx + c.cosBarb * by);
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
    const double k = constants().vectorFactor;
    drawArrow(static_cast<float>(origin.x), static_cast<float>(origin.y),
              static_cast<float>(origin.x + k * vector.x),
              static_cast<float>(origin.y + k * vector.y));
}

void CairoPainter::drawTorque(const Vector2& centre, double angle, double torque) {
    const double t = std::fabs(torque) * torqueArcScale;
    const double turns = t / torqueArcUnit;
    if (turns <= 1.0) {
        return;
    }
    const double cx = centre.x;
    const double cy = centre.y;
    const double r0 = torqueStartRadius;
    const double startX = cx + r0 * std::cos(angle);
    const double startY = cy + r0 * std::sin(angle);
    drawLine(static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(startX),
             static_cast<float>(startY));

    const double d = torque < 0.0 ? -1.0 : 1.0;
    int px = deviceX(startX);
    int py = deviceY(startY);
    double a = angle;
    double r = r0;
    for (int i = 1; i < turns && i < torqueMaxSegments; ++i) {
        a = angle + (d * i) * (4.0 * pi) * torqueStepTime;
        r = r0 - i * static_cast<double>(torqueShrinkRate) * torqueStepTime;
        const int qx = deviceX(cx + r * std::cos(a));
        const int qy = deviceY(cy + r * std::sin(a));
        deviceLine(px, py, qx, qy);
        px = qx;
        py = qy;
    }

    const double h = a - d * pi / 10.0;
    const double inner = r - torqueHeadSize;
    const double outer = r + torqueHeadSize;
    deviceLine(deviceX(cx + inner * std::cos(h)), deviceY(cy + inner * std::sin(h)), px, py);
    deviceLine(px, py, deviceX(cx + outer * std::cos(h)), deviceY(cy + outer * std::sin(h)));
}

}  // namespace orbilon
