#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <orbilon/model/Body.h>
#include <orbilon/model/DiscBody.h>

namespace orbilon {

class CapsuleBody;

// A one-dimensional retina mounted on a parent body. It looks along the
// parent's angle plus angleOffsetFromParent and splits its field of view into
// equal angular cells; each step every cell holds the covered fraction of its
// angle, summed over the discs and capsules seen and saturated at 1.
//
// It takes part in collision dispatch only to be shown the other bodies: it
// never makes a contact and never moves by itself.
class EyeBody final : public Body {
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
    // clearContacts, inlined for the agent that clears its eyes every step:
    // every cell empty, and so open.
    void clearSight() {
        clearAsBody();
        openEveryCell();
    }
    void restoreState(const StateBuffer& in) override;
    // Sets the cells to values seen before (sensorCount of them), for
    // drawing a recorded step; the next step's sightings start afresh.
    void showCells(const double* cells);

    // The sightings, for a caller that already knows the other body's kind:
    // the same as handing the pair over through collide.
    void sightDisc(const DiscBody& disc) {
        const double dx = disc.position.x - (parentBody->position.x + parentOffset.x);
        const double dy = disc.position.y - (parentBody->position.y + parentOffset.y);
        if (!passesOver(dx, dy, disc.radius)) sightDiscInFull(disc);
    }
    // The same, from a caller that has the disc's centre from the eye point
    // at hand (a zero's sign aside).
    void sightDisc(const DiscBody& disc, double dx, double dy) {
        if (!passesOver(dx, dy, disc.radius)) sightDiscInFull(disc);
    }
    // The cheap rejection of what no cell can take, for a caller that meets
    // many bodies in a row: it holds while the cells and the parent's angle
    // stay as they are, so it is asked for again after a sighting.
    struct Rejection {
        // Along the cone's edges from the eye, a little shorter than unit
        // length (see passesOver below).
        Vector2 left;
        Vector2 right;
        bool cone = false;   // whether the edges apply
        bool blind = false;  // whether every cell is full

        // Whether the circle of `radius` at (dx, dy) from the eye point can
        // be passed over without its sighting changing any cell.
        bool passesOver(double dx, double dy, double radius) const {
            if (cone) return left.x * dy - left.y * dx > radius || dx * right.y - dy * right.x > radius;
            // Full cells stay full; what is not a number would still spoil them.
            return blind && std::isfinite(dx) && std::isfinite(dy);
        }
    };
    const Rejection& rejection() {
        const double base = parentBody->angle + parentAngleOffset;
        if (!(base == coneBase)) remakeCone(base);
        return cheap;
    }
    // The sighting without the cheap rejection, for a caller that has asked
    // its rejection.
    void sightDiscInFull(const DiscBody& disc);
    void sightCapsule(const CapsuleBody& capsule);

    // The unit vector along `base` (the parent's angle plus
    // angleOffsetFromParent), from a caller that has it at hand: it spares
    // the eye working it out again for its cone.
    void knowViewDirection(double base, const Vector2& direction) {
        directionBase = base;
        baseDirection = direction;
    }

    // Adds the interval [a, b] (radians from the viewing direction, b >= a)
    // to the cells it covers.
    void markInterval(double a, double b) {
        if (markCells(a, b)) findFullCells();
    }

    const double fieldOfView;
    const double halfField;
    const double cellWidth;
    double fieldEnd;  // the largest cell end: an interval starting there marks nothing

private:
    // Set while this eye hands a pair over; a hand-over that comes back
    // before returning can only come from another eye.
    bool handingOver = false;

    // Cheap rejection of what no cell can take: a cone bounded by two lines
    // through the eye, coneMargin beyond the cells still below 1 (from the
    // lowest to the highest). An interval adds only to the cells it overlaps,
    // and a full cell stays full whatever is added. Cells change only through
    // markInterval, resetSensors and restoreState, which keep lowOpen and
    // highOpen and mark the cone stale by forgetting the direction it was
    // made for.
    //
    // Whether the circle of `radius` at (dx, dy) from the eye point can be
    // passed over without its sighting changing any cell.
    bool passesOver(double dx, double dy, double radius) {
        return rejection().passesOver(dx, dy, radius);
    }
    void remakeCone(double base);
    void sightCapsuleEnds(const CapsuleBody& capsule, const Vector2& p1, const Vector2& p2,
                          double base);
    // Each whether some cell reached 1.
    bool markCells(double a, double b);
    enum class Walk { waiting, open, shift };
    bool walkCells(int i, Walk state, double a, double b);
    void findOpenCells();
    void openEveryCell() {
        lowOpen = 0;
        highOpen = sensorCount - 1;
        coneBase = std::nan("");
    }
    // Narrows the open cells after some cell filled.
    void findFullCells();

    int lowOpen = 0;
    int highOpen = -1;
    Rejection cheap;
    double coneBase = std::nan("");       // the viewing direction the cone was made for
    double directionBase = std::nan("");  // and that baseDirection was worked out for
    Vector2 baseDirection;
    // For each cell boundary, the turn from the viewing direction to the
    // edge just beyond it on the left and on the right.
    std::vector<Vector2> leftTurns;
    std::vector<Vector2> rightTurns;
    // The cells' boundaries as the marking walk accumulates them.
    std::vector<double> cellEdges;

    Vector2 eyePoint() const {
        return Vector2(parentBody->position.x + parentOffset.x,
                       parentBody->position.y + parentOffset.y);
    }
    double baseAngle() const { return parentBody->angle + parentAngleOffset; }
};

}  // namespace orbilon
