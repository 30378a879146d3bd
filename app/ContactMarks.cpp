#include <orbilon/app/ContactMarks.h>

#include <orbilon/draw/Colour.h>
#include <orbilon/draw/Painter.h>

namespace orbilon {

namespace {
// Visible on white, distinct from the bodies.
const Colour normalPen(40, 110, 230, false);
const Colour forcePen(220, 30, 30, false);
// In world units. The arrow never grows beyond `longestForce`.
constexpr float contactDot = 0.02f;
constexpr double normalLength = 0.12;
constexpr double longestForce = 0.5;
constexpr double forceScale = 0.5;  // the force at which the arrow is half its longest

float along(double from, double direction, double length) {
    return static_cast<float>(from + direction * length);
}
}  // namespace

void ContactMarks::draw(Painter& painter, const std::vector<World::ContactView>& contacts) {
    painter.setBrushColour(transparentColour);
    for (const World::ContactView& mark : contacts) {
        const float x = static_cast<float>(mark.point.x);
        const float y = static_cast<float>(mark.point.y);
        // The force first, so that the normal shows where the two overlap.
        if (mark.force > 0.0) {
            const double length = longestForce * mark.force / (mark.force + forceScale);
            painter.setPenColour(forcePen);
            painter.drawArrow(x, y, along(mark.point.x, mark.normal.x, length),
                              along(mark.point.y, mark.normal.y, length));
        }
        painter.setPenColour(normalPen);
        painter.drawCircle(x, y, contactDot);
        painter.drawLine(x, y, along(mark.point.x, mark.normal.x, normalLength),
                         along(mark.point.y, mark.normal.y, normalLength));
    }
}

}  // namespace orbilon
