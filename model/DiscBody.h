#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include <orbilon/model/Body.h>

namespace orbilon {

class BorderBody;

// A rigid disc, optionally with a ring of touch cells around its rim. It builds
// the disc–disc and disc–border contacts itself; a disc–capsule pair is handed
// to the capsule.
class DiscBody : public Body {
public:
    DiscBody(double radius, double x, double y, const std::string& name, int cells,
             double cellOffset, double sensorScale, Colour lineColour, Colour fillColour);

    void draw(Painter& painter) override;
    bool collideWithDisc(Body& disc, ContactList* list) override;
    bool collideWithBorder(Body& border, ContactList* list) override;
    bool collide(Body& other, ContactList* list) override;
    void computeMass(double density) override;
    void computeInertia() override;
    bool isDisc() override;
    void updateGeometry() override {
        const double reach = boundsMargin + radius;
        placeBox(Vector2(position.x - reach, position.y - reach),
                 Vector2(position.x + reach, position.y + reach));
        boxCentre = position;
    }
    // Whether the box is the one updateGeometry makes for the position as
    // it is.
    bool boxFitsPose() const { return std::memcmp(&position, &boxCentre, sizeof position) == 0; }
    void senseContact(const ContactPoint& point) override;
    void restoreState(const StateBuffer& in) override;
    bool pick(const Vector2& worldPoint, Vector2& grabOffset,
              const Body*& picked) const override;

    // The touch cell hit by a contact at `rimVector` from the centre, -1 when
    // the disc has no cells.
    int cellFor(const Vector2& rimVector) const;

    const double radius;
    double cellOffset;  // where cell 0 starts, relative to `angle`

private:
    Vector2 boxCentre{std::nan(""), 0.0};  // the position the box was made for

    void addDiscContact(DiscBody& other, double distance, double gap, ContactList& list);
    void addBorderContact(BorderBody& wall, double s, double gap, ContactList& list);
};

}  // namespace orbilon
