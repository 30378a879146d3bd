#include <orbilon/app/DcPainter.h>

#include <cmath>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/statusbr.h>

#include <orbilon/math/Angles.h>

namespace orbilon {

namespace {

// Trigonometric constants of the capsule outline and the arrow barbs, in
// single precision, computed once on first use.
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
// Single-precision values that the torque arc widens to double.
constexpr float torqueStartRadius = 0.1f;
constexpr float torqueShrinkRate = 0.05f;
constexpr double torqueArcScale = 50.0;
constexpr double torqueArcUnit = 1.2;
constexpr int torqueMaxSegments = 50;
constexpr double torqueStepTime = 0.02;
constexpr double torqueHeadSize = 0.04;

struct Offset {
    float x;
    float y;
};

}  // namespace

DcPainter::DcPainter(int offsetX_, int offsetY_, float scale_, wxStatusBar* statusBar_)
    : Painter(static_cast<float>(offsetX_), static_cast<float>(offsetY_), scale_, +1, -1),
      dc(nullptr),
      statusBar(statusBar_) {}

DcPainter::~DcPainter() = default;

void DcPainter::setDC(wxDC* dc_) { dc = dc_; }

void DcPainter::clear() { dc->Clear(); }

void DcPainter::drawCircle(float x, float y, float radius) {
    // Like the transform, evaluated in double before truncation.
    const int r = deviceRadius(radius);
    const int cx = deviceX(x);
    const int cy = deviceY(y);
    dc->DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
}

void DcPainter::drawLine(float x1, float y1, float x2, float y2) {
    dc->DrawLine(deviceX(x1), deviceY(y1), deviceX(x2), deviceY(y2));
}

void DcPainter::drawRectangle(float x, float y, float width, float height) {
    dc->DrawRectangle(deviceX(x), deviceY(y), deviceLengthX(width), deviceLengthY(height));
}

void DcPainter::drawCapsule(float x, float y, float halfLength, float radius, float angle) {
    const PainterConstants& c = constants();
    const float u = halfLength * std::cos(angle);
    const float v = halfLength * std::sin(angle);

    // Offsets of the half circle around one end, from angle - 90 degrees in
    // steps of 36 degrees, each a rotation of the first.
    Offset o[6];
    o[0] = {radius * std::sin(angle), -radius * std::cos(angle)};
    o[1] = {c.cos36 * o[0].x - c.sin36 * o[0].y, c.sin36 * o[0].x + c.cos36 * o[0].y};
    o[2] = {c.cos72 * o[0].x - c.sin72 * o[0].y, c.sin72 * o[0].x + c.cos72 * o[0].y};
    o[3] = {-c.cos72 * o[0].x - c.sin72 * o[0].y, c.sin72 * o[0].x - c.cos72 * o[0].y};
    o[4] = {-c.cos36 * o[0].x - c.sin36 * o[0].y, c.sin36 * o[0].x - c.cos36 * o[0].y};
    o[5] = {-o[0].x, -o[0].y};

    // The sums are formed in double: truncation of a float sum would move
    // points that lie just below a pixel boundary.
    const double xd = x;
    const double yd = y;
    wxPoint points[12];
    for (int k = 0; k < 6; ++k) {
        points[k] = wxPoint(deviceX(xd + u + o[k].x), deviceY(yd + v + o[k].y));
        points[k + 6] = wxPoint(deviceX(xd - u - o[k].x), deviceY(yd - v - o[k].y));
    }
    dc->DrawPolygon(12, points, 0, 0, wxODDEVEN_RULE);
}

void DcPainter::setBrushColour(Colour colour) {
    if (colour.transparent) {
        dc->SetBrush(*wxTRANSPARENT_BRUSH);
        return;
    }
    dc->SetBrush(*wxTheBrushList->FindOrCreateBrush(
        wxColour(colour.red, colour.green, colour.blue), wxBRUSHSTYLE_SOLID));
}

void DcPainter::setPenColour(Colour colour) {
    if (colour.transparent) {
        dc->SetPen(*wxTRANSPARENT_PEN);
        return;
    }
    dc->SetPen(*wxThePenList->FindOrCreatePen(
        wxColour(colour.red, colour.green, colour.blue), 1, wxPENSTYLE_SOLID));
}

void DcPainter::drawArrow(float x1, float y1, float x2, float y2) {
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

void DcPainter::showStatus(const std::string& text) { showStatus(text, 0); }

void DcPainter::showStatus(const std::string& text, int field) {
    if (statusBar != nullptr) {
        statusBar->SetStatusText(wxString::FromUTF8(text.c_str()), field);
    }
}

void DcPainter::drawVector(const Vector2& origin, const Vector2& vector) {
    const double k = constants().vectorFactor;
    drawArrow(static_cast<float>(origin.x), static_cast<float>(origin.y),
              static_cast<float>(origin.x + k * vector.x),
              static_cast<float>(origin.y + k * vector.y));
}

void DcPainter::drawTorque(const Vector2& centre, double angle, double torque) {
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
    drawLine(static_cast<float>(cx), static_cast<float>(cy),
             static_cast<float>(startX), static_cast<float>(startY));

    const double d = torque < 0.0 ? -1.0 : 1.0;
    wxPoint p(deviceX(startX), deviceY(startY));
    double a = angle;
    double r = r0;
    for (int i = 1; i < turns && i < torqueMaxSegments; ++i) {
        a = angle + (d * i) * (4.0 * pi) * torqueStepTime;
        r = r0 - i * static_cast<double>(torqueShrinkRate) * torqueStepTime;
        const wxPoint q(deviceX(cx + r * std::cos(a)), deviceY(cy + r * std::sin(a)));
        dc->DrawLine(p, q);
        p = q;
    }

    const double h = a - d * pi / 10.0;
    const double inner = r - torqueHeadSize;
    const double outer = r + torqueHeadSize;
    dc->DrawLine(wxPoint(deviceX(cx + inner * std::cos(h)), deviceY(cy + inner * std::sin(h))), p);
    dc->DrawLine(p, wxPoint(deviceX(cx + outer * std::cos(h)), deviceY(cy + outer * std::sin(h))));
}

}  // namespace orbilon
