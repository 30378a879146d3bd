#pragma once

#include <string>

#include <orbilon/draw/Colour.h>
#include <orbilon/math/Vector2.h>

namespace orbilon {

// The drawing interface in world coordinates (y up). It owns the transform
// from world to device coordinates and its inverse; implementations own the
// device.
class Painter {
public:
    Painter(float offsetX, float offsetY, float scale, int signX, int signY);
    virtual ~Painter();

    virtual void clear() = 0;
    virtual void drawCircle(float x, float y, float radius) = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2) = 0;
    virtual void drawRectangle(float x, float y, float width, float height) = 0;
    virtual void drawCapsule(float x, float y, float halfLength, float radius, float angle) = 0;
    virtual void setBrushColour(Colour colour) = 0;
    virtual void setPenColour(Colour colour) = 0;
    virtual void drawArrow(float x1, float y1, float x2, float y2) = 0;
    virtual void showStatus(const std::string& text) = 0;
    virtual void showStatus(const std::string& text, int field) = 0;
    virtual void drawVector(const Vector2& origin, const Vector2& vector) = 0;
    virtual void drawTorque(const Vector2& centre, double angle, double torque) = 0;

    // Device coordinates: the transform evaluated in double precision, then
    // truncated toward zero.
    int deviceX(double x) const { return static_cast<int>(x * scaleX + offsetX); }
    int deviceY(double y) const { return static_cast<int>(y * scaleY + offsetY); }
    int deviceLengthX(double length) const { return static_cast<int>(length * scaleX); }
    int deviceLengthY(double length) const { return static_cast<int>(length * scaleY); }
    // A radius does not depend on the direction of the axes.
    int deviceRadius(double radius) const { return static_cast<int>(radius * scale); }

    // The inverse, for a device position such as the mouse's, in single
    // precision; no truncation.
    float worldX(float pixelX) const { return (pixelX - offsetX) / scaleX; }
    float worldY(float pixelY) const { return (pixelY - offsetY) / scaleY; }

    // Device pixels per world unit.
    float pixelsPerUnit() const { return scale; }

    // Moves and scales the picture, keeping the directions of the axes.
    void setTransform(float offsetX, float offsetY, float scale);

private:
    float offsetX;
    float offsetY;
    float scale;
    int signX;
    int signY;
    float scaleX;
    float scaleY;
};

}  // namespace orbilon
