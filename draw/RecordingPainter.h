#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <orbilon/draw/Painter.h>

namespace orbilon {

// Keeps the drawing calls made on it, to be made again later on another
// painter with the same arguments in the same order. A window records the
// world while it holds the lock that keeps the simulation away, and draws
// the record after letting go. Recording into a record of the same size as
// before allocates nothing.
//
// Its own transform is the identity; it is meant for drawing code that
// draws in world coordinates only.
class RecordingPainter : public Painter {
public:
    RecordingPainter();

    // Forgets the calls recorded so far.
    void restart();
    bool empty() const { return commands.empty(); }
    // Makes every recorded call on `target`, in order.
    void replay(Painter& target) const;
    // The same calls with the same arguments, bit for bit.
    bool sameAs(const RecordingPainter& other) const;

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

private:
    enum class Kind : unsigned char {
        clear,
        circle,
        line,
        rectangle,
        capsule,
        brush,
        pen,
        arrow,
        status,
        statusInField,
        vector,
        torque,
    };
    // Floats are kept as doubles, which hold them exactly.
    struct Command {
        Kind kind;
        Colour colour;
        int field;         // of a status text
        std::size_t text;  // a status text's place in `texts`
        double value[5];
    };

    void add(Kind kind, double a = 0.0, double b = 0.0, double c = 0.0, double d = 0.0,
             double e = 0.0);
    std::size_t keepText(const std::string& text);

    std::vector<Command> commands;
    // Status texts; the strings are reused from one record to the next.
    std::vector<std::string> texts;
    std::size_t textsUsed;
};

}  // namespace orbilon
