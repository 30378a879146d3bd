#pragma once

#include <cmath>
#include <string>
#include <vector>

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
    void resetSensors() override;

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

    // Cheap rejection of what no cell can take: a cone bounded by two lines
    // through the eye, coneMargin beyond the cells still below 1 (from the
    // lowest to the highest). An interval adds only to the cells it overlaps,
    // and a full cell stays full whatever is added. Cells change only through
    // markInterval and resetSensors, which keep lowOpen and highOpen.
    struct Cone {
        bool usable = false;
        Vector2 left;
        Vector2 right;
        // Whether the circle at `d` from the eye lies wholly beyond an edge.
        bool clear(const Vector2& d, double radius) const {
            return left.cross(d) > radius || d.cross(right) > radius;
        }
    };
    Cone openCone;
    int lowOpen = 0;
    int highOpen = -1;
    // For each cell boundary, the turn from the viewing direction to the
    // edge just beyond it on the left and on the right.
    std::vector<Vector2> leftTurns;
    std::vector<Vector2> rightTurns;
    // What the cones were made for.
    double conesBase = std::nan("");
    int conesLow = -1;
    int conesHigh = -1;
    void updateCones() {
        const double base = baseDirection();
        if (base != conesBase || lowOpen != conesLow || highOpen != conesHigh) makeCones(base);
    }
    void makeCones(double base);
    Cone coneOver(const Vector2& direction, int lowCell, int highCell) const;
    bool allFull() const { return lowOpen > highOpen; }
    void markCells(double a, double b);

    Vector2 eyePoint() const;
    double baseDirection() const;
    // Half the angle subtended by a circle of `radius` whose centre is
    // `distance` away.
    static double halfAngle(double radius, double distance);
    static double wrap(double angle);
};
