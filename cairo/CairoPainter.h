#pragma once

#include <string>
#include <vector>

#include <orbilon/draw/Painter.h>
#include <orbilon/draw/ShapeGeometry.h>

typedef struct _cairo cairo_t;

namespace orbilon {

// Draws on a Cairo context exactly as the window's painter draws on its
// device context: the same transform and truncation to whole pixels, the same
// shapes, and the strokes and fills the toolkit makes of them (one-pixel
// round-capped lines through pixel centres, anti-aliased). Pen and brush stay
// set until changed, across drawing passes, as on a device context. Status
// text is kept, one string per field.
class CairoPainter : public Painter {
public:
    CairoPainter(int offsetX, int offsetY, float scale);
    ~CairoPainter() override;

    // Every drawing pass points the painter at its context first; not owned.
    void setContext(cairo_t* context);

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

    // The last text shown in each field; empty when none was.
    const std::string& status(int field) const;

private:
    // A device line between pixel positions, as the toolkit strokes it.
    void deviceLine(int x1, int y1, int x2, int y2);
    void deviceLine(const ShapeGeometry::Segment& segment);
    void drawArrow(const ShapeGeometry::Arrow& arrow);
    // Fills the current path with the brush, then outlines it with the pen.
    void fillAndStroke();
    // Half a pixel while the pen shows, else 0.
    double gridShift() const;
    static void select(cairo_t* context, const Colour& colour);

    cairo_t* context = nullptr;
    Colour pen;
    Colour brush;
    std::vector<std::string> statusTexts;
    // Reused from shape to shape.
    std::vector<ShapeGeometry::Point> outline;
    std::vector<ShapeGeometry::Segment> segments;
};

}  // namespace orbilon
