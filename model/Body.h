#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <orbilon/draw/Drawable.h>
#include <orbilon/math/Vector2.h>
#include <orbilon/model/ModelConstants.h>

namespace orbilon {

class ContactList;
class ContactPoint;
class ContactSolver;
class StateBuffer;
class World;

inline constexpr double unboundedBox = 1.0e7;  // the box of a body that meets every other

// Every simulated object. Dynamics are first order: each step the velocity is
// the step's force over the mass, so nothing carries momentum over.
//
// Contacts are built by double dispatch: collide() calls the other body's
// kind-specific operation for this body's kind; the defaults hand the pair
// back through collide(). A null list turns a pair test into a yes/no answer.
class Body : public Drawable {
public:
    Body(const std::string& name, int sensorCount, double sensorScale, Colour lineColour,
         Colour fillColour);
    ~Body() override;

    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    virtual void attachToWorld(World& world);
    virtual bool collideWithCapsule(Body& capsule, ContactList* list);
    virtual bool collideWithDisc(Body& disc, ContactList* list);
    virtual bool collideWithBorder(Body& border, ContactList* list);
    virtual bool collide(Body& other, ContactList* list) = 0;
    virtual void computeMass(double density);
    virtual void computeInertia();
    virtual bool isDisc();
    virtual void integrate(double dt);
    virtual void restorePreviousPose();
    virtual void updateGeometry();
    virtual void computeFreeVelocity();
    virtual void applyContactForces(const ContactList& list);
    virtual void updateSensors(const ContactList& list);
    virtual void senseContact(const ContactPoint& point);
    virtual void control();
    virtual void collideInternal(ContactList& list);
    // Forgets this step's points and clears the sensors.
    virtual void clearContacts();
    virtual void resetSensors();
    // Adds, for `point` (one of this body's, in `list`), its row's terms: how
    // each of this body's points moves it along its normal, and its normal
    // velocity before contact forces.
    virtual void addSolverTerms(ContactSolver& solver, const ContactList& list,
                                const ContactPoint& point) const;
    // Whether `worldPoint` lies on the body; if so the body (or its part)
    // that takes the grab, and the grab point in that body's own frame.
    virtual bool pick(const Vector2& worldPoint, Vector2& grabOffset,
                      const Body*& picked) const;
    // Everything that decides the body's next steps, appended to `out`; and
    // the same read back, in the same order.
    virtual void saveState(StateBuffer& out) const;
    virtual void restoreState(const StateBuffer& in);
    // The i-th body this one moves as a part (and that a grab may hold), or
    // null past the last.
    virtual Body* part(int i);

    Vector2 position;
    Vector2 previousPosition;
    Vector2 velocity;
    double mass = 0.0;
    double angle = 0.0;
    double previousAngle = 0.0;
    double angularVelocity = 0.0;
    double inertia = 0.0;
    Vector2 force;
    double torque = 0.0;
    Body* parent = nullptr;
    Vector2 offsetFromParent;
    double angleOffsetFromParent = 0.0;
    Vector2 boxMin{-unboundedBox, -unboundedBox};
    Vector2 boxMax{unboundedBox, unboundedBox};
    bool hasContactPoints() const { return firstContactPoint >= 0; }
    std::string name;
    std::vector<double> sensors;  // sensorCount cells, no storage when there are none
    double sensorScale;
    int sensorCount;
    // Position in its world's body list. It orders the broad phase's pairs,
    // so runs repeat exactly from one start to the next.
    std::size_t worldIndex() const { return indexInWorld; }

private:
    friend class World;
    friend class ContactList;
    friend struct BodyTestAccess;

    // Numbers of this body's first and last point in the list that made them
    // (-1: none); ContactList files the points, clearContacts forgets them.
    int firstContactPoint = -1;
    int lastContactPoint = -1;
    std::size_t indexInWorld = 0;  // set by World::addBody
};

}  // namespace orbilon
