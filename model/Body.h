#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "draw/Drawable.h"
#include "model/ContactPair.h"
#include "model/ContactPoint.h"
#include "math/Vector2.h"

class ContactSolver;
class World;

// Shared constants of the body model.
inline constexpr double contactTolerance = 0.002;            // gaps below this are contacts
inline constexpr double boundsMargin = contactTolerance * 0.5;  // around moving bodies' boxes
inline constexpr double bodyDensity = 20.0;                  // mass per unit area
inline constexpr double unboundedBox = 1.0e7;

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
    virtual void computeFreeVelocity(ContactSolver& solver);
    virtual void applyContactForces(ContactList& list);
    virtual void updateSensors();
    virtual void senseContact(ContactPoint& point);
    virtual void control();
    virtual void collideInternal(ContactList& list);
    virtual void clearContacts();
    virtual void resetSensors();
    virtual void addSolverTerms(ContactSolver& solver, ContactPoint& point);
    virtual bool pick(const Vector2& worldPoint, Vector2& grabOffset, Body*& picked);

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
    std::vector<std::unique_ptr<ContactPoint>> contactPoints;
    // Points cleared from contactPoints, kept for ContactPoint::make to build
    // new ones in; no pair refers to them any more.
    std::vector<std::unique_ptr<ContactPoint>> spareContactPoints;
    std::string name;
    std::vector<double> sensors;  // sensorCount cells, no storage when there are none
    double sensorScale;
    int sensorCount;
    // Position in its world's body list, set by World::addBody. It orders the
    // broad phase's pairs, so runs repeat exactly from one start to the next.
    std::size_t worldIndex = 0;
};
