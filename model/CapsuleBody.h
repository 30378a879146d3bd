#pragma once

#include <cmath>
#include <string>

#include <orbilon/model/Body.h>

namespace orbilon {

// A rigid capsule: every point within `radius` of a core segment of length
// 2 * halfLength through `position` along (cosAngle, sinAngle).
//
// Its sensor ring goes once around the outline, counter-clockwise: the left
// side from the plus end to the minus end, the minus cap, the right side from
// the minus end to the plus end, the plus cap.
//
// The capsule builds the contacts of its pairs with borders, discs and other
// capsules. It is always the first side (sign +1) and the normal points from
// the other body towards it.
class CapsuleBody : public Body {
public:
    CapsuleBody(double halfLength, double radius, double x, double y, double angle,
                const std::string& name, int sideSensors, int capSensors, double sensorScale,
                Colour lineColour, Colour fillColour);

    void draw(Painter& painter) override;
    bool collideWithCapsule(Body& capsule, ContactList* list) override;
    bool collideWithDisc(Body& disc, ContactList* list) override;
    bool collideWithBorder(Body& border, ContactList* list) override;
    bool collide(Body& other, ContactList* list) override;
    void computeMass(double density) override;
    void computeInertia() override;
    void updateGeometry() override;
    void senseContact(const ContactPoint& point) override;
    bool pick(const Vector2& worldPoint, Vector2& localGrab,
              const Body*& picked) const override;
    void saveState(StateBuffer& out) const override;
    void restoreState(const StateBuffer& in) override;

    // Whether the box is the one updateGeometry makes for the pose as it is.
    bool boxFitsPose() const;

    // Cell lookups for the pair tests; -1 means no cell.
    int sideSensorCell(const Vector2& direction, double along) const;
    void sideSensorCells(const Vector2& direction, double along1, double along2, int& cell1,
                         int& cell2) const;
    int capSensorCell(const Vector2& direction, int end) const;

    const double halfLength;
    const double radius;
    // Of `angle`, as updateGeometry last worked them out.
    double cosAngle = 1.0;
    double sinAngle = 0.0;
    const int sideSensors;
    const int capSensors;

private:
    double trigAngle = std::nan("");  // the angle cosAngle and sinAngle are of
    Vector2 boxCentre{std::nan(""), 0.0};  // the position the box was made for

    double across(const Vector2& direction) const;
    int sideCell(double acrossValue, double along) const;
    // The capsule's left direction, for normals whose defining vector vanished.
    Vector2 leftDirection() const;
    Vector2 fallbackNormal(const Vector2& centres) const;
    Vector2 unitOr(const Vector2& v, const Vector2& fallback) const;

    bool flatBorderContact(Body& border, const Vector2& n, const Vector2& h, const Vector2& rn,
                           double gMin, ContactList* list);
    bool endBorderContact(Body& border, const Vector2& n, const Vector2& h, const Vector2& rn,
                          double dPlus, double dMinus, double gPlus, double gMinus,
                          ContactList* list);

    // The stretch two parallel capsules share: its length w, its span in A's
    // axial coordinates and its span along the mean axis measured from B's
    // centre (times `sign` gives B's own axial coordinates).
    struct SharedStretch {
        Vector2 along;
        int sign = 1;
        double w = 0.0;
        double aFrom = 0.0;
        double aTo = 0.0;
        double bFrom = 0.0;
        double bTo = 0.0;
    };

    bool parallelContact(CapsuleBody& b, const Vector2& d, double dot, ContactList* list);
    bool endToEndContact(CapsuleBody& b, const Vector2& d, int sign,
                         double acrossCores, double alongGap, int aEnd, ContactList* list);
    bool sideBySideContact(CapsuleBody& b, const Vector2& d, const SharedStretch& stretch,
                           double gap0, ContactList* list);
    bool crossingOrNearestContact(CapsuleBody& b, const Vector2& d, double dot,
                                  ContactList* list);
    bool nearestContact(CapsuleBody& b, const Vector2& d, double dot, double tA, double tB,
                        ContactList* list);
};

}  // namespace orbilon
