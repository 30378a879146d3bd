#pragma once

#include <cmath>
#include <string>

#include "model/Body.h"

// A one-dimensional retina mounted on a parent body. It looks along the
// parent's angle plus angleOffsetFromParent and splits its field of view into
// equal angular cells; each step every cell holds the covered fraction of its
// angle, summed over the discs and capsules seen and saturated at 1.
//
// It takes part in collision dispatch only to be shown the other bodies: it
// never makes a contact and never moves by itself.
class EyeBody : public Body {
public:
    EyeBody(Body* parent, double offsetX, double offsetY, double angleOffset, double fieldOfView,
            int cells, const std::string& name);

    void draw(Painter& painter) override;
    bool collideWithCapsule(Body& capsule, ContactList* list) override;
    bool collideWithDisc(Body& disc, ContactList* list) override;
    bool collideWithBorder(Body& border, ContactList* list) override;
    bool collide(Body& other, ContactList* list) override;
    bool pick(const Vector2& worldPoint, Vector2& localGrab,
              const Body*& picked) const override;

    // Adds the interval [a, b] (radians from the viewing direction, b >= a)
    // to the cells it covers.
    void markInterval(double a, double b);

    double fieldOfView;
    double halfField;
    double cellWidth;
    double fieldEnd;  // the largest cell end: an interval starting there marks nothing

private:
    // Set while this eye hands a pair over; a hand-over that comes back
    // before returning can only come from another eye.
    bool handingOver = false;

    // Cheap rejection of what lies well outside the field: the cone of
    // halfField + coneMargin on either side of the viewing direction, bounded
    // by two lines through the eye along its edges.
    bool coneUsable = false;
    double coneCos = 0.0;
    double coneSin = 0.0;
    double edgesBase = std::nan("");  // the viewing direction the edges were made for
    Vector2 leftEdge;
    Vector2 rightEdge;
    void updateConeEdges() {
        if (baseDirection() != edgesBase) makeConeEdges(baseDirection());
    }
    void makeConeEdges(double base);
    // Whether the circle at `d` from the eye lies wholly beyond the left
    // (counter-clockwise) edge, or wholly beyond the right edge.
    bool leftOfCone(const Vector2& d, double radius) const;
    bool rightOfCone(const Vector2& d, double radius) const;

    Vector2 eyePoint() const;
    double baseDirection() const;
    // Half the angle subtended by a circle of `radius` whose centre is
    // `distance` away.
    static double halfAngle(double radius, double distance);
    static double wrap(double angle);
};
