/*
 * Draws shapes given in world coordinates on a wxDC, converting them to whole device pixels first.
 * Circles, lines and rectangles go straight through the inherited transform; ShapeGeometry turns
 * capsules, arrows, vectors and torques into points or segments, which are then drawn as they are.
 * Pen and brush are set on the current device context, not remembered here, so they must be set
 * again after setDC() switches to another. dc starts out null, so setDC() has to come before any
 * drawing or colour call.
 */
#include <orbilon/app/DcPainter.h>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>
#include <wx/statusbr.h>

#include <orbilon/draw/ShapeGeometry.h>

namespace orbilon {

namespace {

wxPoint toWx(const ShapeGeometry::Point& p) { return wxPoint(p.x, p.y); }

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
    // DrawEllipse takes the corner and size of a box, not a centre: centre (100, 80) with r = 5
    // gives the corner (95, 75) and a size of 10 by 10.
    dc->DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
}

void DcPainter::drawLine(float x1, float y1, float x2, float y2) {
    dc->DrawLine(deviceX(x1), deviceY(y1), deviceX(x2), deviceY(y2));
}

void DcPainter::drawRectangle(float x, float y, float width, float height) {
    dc->DrawRectangle(deviceX(x), deviceY(y), deviceLengthX(width), deviceLengthY(height));
}

void DcPainter::drawCapsule(float x, float y, float halfLength, float radius, float angle) {
    ShapeGeometry::capsule(*this, x, y, halfLength, radius, angle, outline);
    // Emptied for each capsule, or its points would be added to those of the one before. The
    // storage is kept.
    devicePoints.clear();
    for (const ShapeGeometry::Point& p : outline) devicePoints.push_back(toWx(p));
    dc->DrawPolygon(static_cast<int>(devicePoints.size()), devicePoints.data(), 0, 0, wxODDEVEN_RULE);
}

void DcPainter::setBrushColour(Colour colour) {
    if (colour.transparent) {
        dc->SetBrush(*wxTRANSPARENT_BRUSH);
        return;
    }
    // The list owns the brush and hands out the same one when a colour comes again, so nothing is
    // deleted here. The pen list below works alike.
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
    // The Arrow argument selects the private overload, whose coordinates are already device pixels
    // and must not be transformed again.
    drawArrow(ShapeGeometry::arrow(*this, x1, y1, x2, y2));
}

void DcPainter::drawArrow(const ShapeGeometry::Arrow& arrow) {
    drawSegment(arrow.shaft);
    drawSegment(arrow.barbs[0]);
    drawSegment(arrow.barbs[1]);
}

void DcPainter::drawSegment(const ShapeGeometry::Segment& segment) {
    dc->DrawLine(toWx(segment.from), toWx(segment.to));
}

void DcPainter::showStatus(const std::string& text) { showStatus(text, 0); }

void DcPainter::showStatus(const std::string& text, int field) {
    if (statusBar != nullptr) {
        statusBar->SetStatusText(wxString::FromUTF8(text.c_str()), field);
    }
}

void DcPainter::drawVector(const Vector2& origin, const Vector2& vector) {
    drawArrow(ShapeGeometry::vector(*this, origin, vector));
}

void DcPainter::drawTorque(const Vector2& centre, double angle, double torque) {
    ShapeGeometry::torque(*this, centre, angle, torque, segments);
    for (const ShapeGeometry::Segment& segment : segments) drawSegment(segment);
}

}  // namespace orbilon
