#pragma once

#include <string>
#include <vector>

#include <wx/gdicmn.h>

#include <orbilon/draw/Painter.h>
#include <orbilon/draw/ShapeGeometry.h>

class wxDC;
class wxStatusBar;

namespace orbilon {

// Draws on a toolkit device context; status text goes to a status bar.
class DcPainter : public Painter {
public:
    DcPainter(int offsetX, int offsetY, float scale, wxStatusBar* statusBar);
    ~DcPainter() override;

    // Every drawing pass points the painter at its device context first.
    void setDC(wxDC* dc);

    void clear() override;
    void drawCircle(float x, float y, float radius) override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawRectangle(float x, float y, float width, float height) override;
    void drawCapsule(float x, float y, float halfLength, float radius, float angle) override;
    void setBrushColour(Colour colour) override;
    void setPenColour(Colour colour) override;
    void drawArrow(float x1, float y1, float x2, float y2) override;
    void showStatus(const std::string& text) override;
    void showStatus(const std::string& text, int field) override;
    void drawVector(const Vector2& origin, const Vector2& vector) override;
    void drawTorque(const Vector2& centre, double angle, double torque) override;

    wxDC* dc;
    wxStatusBar* statusBar;

private:
    void drawArrow(const ShapeGeometry::Arrow& arrow);
    void drawSegment(const ShapeGeometry::Segment& segment);

    // Reused from shape to shape.
    std::vector<ShapeGeometry::Point> outline;
    std::vector<wxPoint> devicePoints;
    std::vector<ShapeGeometry::Segment> segments;
};

}  // namespace orbilon
