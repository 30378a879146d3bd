#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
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
    // Meets `count` bodies numbered after this one, in order, as the world
    // meets each pair (this body first); a body that meets many at a time
    // (an agent meets every body) does it here in one go.
    virtual void collideWithEach(Body* const* others, std::size_t count, ContactList& list);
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
    // What Body's clearContacts and resetSensors do together, inlined for a
    // caller that knows the body's class keeps both.
    void clearAsBody() {
        firstContactPoint = -1;
        lastContactPoint = -1;
        for (double& cell : sensorCells) cell = 0.0;
    }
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

    // The state a caller may set between steps: where the body is, how it
    // moves, and the force and torque it has gathered for the next step.
    Vector2 position;
    Vector2 velocity;
    double angle = 0.0;
    double angularVelocity = 0.0;
    Vector2 force;
    double torque = 0.0;

    // Fixed at construction.
    const std::string name;
    const double sensorScale;
    const int sensorCount;

    // What the body works out for itself.
    double mass() const { return bodyMass; }
    double inertia() const { return bodyInertia; }
    const Vector2& boxMin() const { return box->min; }
    const Vector2& boxMax() const { return box->max; }
    const std::vector<double>& sensors() const { return sensorCells; }
    // The body this one is mounted on (an eye on its disc), or null.
    const Body* parent() const { return parentBody; }
    Body* parent() { return parentBody; }
    // The pose before the last integration; restorePreviousPose returns to
    // it. Nothing in the step calls that, but it is part of every body's
    // interface, so it stays.
    const Vector2& previousPosition() const { return lastPosition; }
    double previousAngle() const { return lastAngle; }
    bool hasContactPoints() const { return firstContactPoint >= 0; }
    // Position in its world's body list. It orders the broad phase's pairs,
    // so runs repeat exactly from one start to the next.
    std::size_t worldIndex() const { return indexInWorld; }

    // What a world may take the body for in its step, to reach the body's
    // operations without going through the virtual ones: the kind its class
    // declared, for an object of exactly that class. A body of a class
    // derived from it may override anything, so it is `other`, and so is a
    // body outside a world.
    //   handsOver: collide() with a disc, capsule or border of exactly its
    //   class does what the body's collideWithDisc, collideWithCapsule or
    //   collideWithBorder does with it.
    enum class Kind : std::uint8_t { other, disc, capsule, border, handsOver };
    Kind kind() const { return exactKind; }

protected:
    // For a concrete class's constructor: the kind of body it makes.
    void declareKind(Kind kind, const std::type_info& type) {
        declaredKind = kind;
        declaredType = &type;
    }

    // Sets the bounding box, wherever it lives, and tells a broad phase that
    // keeps it whether it changed.
    void placeBox(const Vector2& low, const Vector2& high) {
        Box& b = *box;
        const bool same = b.min == low && b.max == high;
        b.min = low;
        b.max = high;
        if (!same) *movedWord |= movedBit;
    }

    double bodyMass = 0.0;
    double bodyInertia = 0.0;
    std::vector<double> sensorCells;  // sensorCount cells, no storage when there are none
    Body* parentBody = nullptr;
    Vector2 parentOffset;
    double parentAngleOffset = 0.0;
    Vector2 lastPosition;
    double lastAngle = 0.0;

private:
    friend class World;
    friend class BroadPhase;
    friend class BodyPhases;
    friend class BodyMotion;
    friend class ContactList;
    friend struct BodyTestAccess;

    // Numbers of this body's first and last point in the list that made them
    // (-1: none); ContactList files the points, clearContacts forgets them.
    int firstContactPoint = -1;
    int lastContactPoint = -1;
    const ContactList* filedWith = nullptr;  // the list that filed them
    std::size_t indexInWorld = 0;  // set by World::addBody
    Kind declaredKind = Kind::other;
    const std::type_info* declaredType = nullptr;
    Kind exactKind = Kind::other;  // set by World::addBody

    struct Box {
        Vector2 min{-unboundedBox, -unboundedBox};
        Vector2 max{unboundedBox, unboundedBox};
    };
    // The box lives here until a broad phase takes the body: then in the
    // broad phase's sweep list, where its sweeps read it.
    Box ownBox;
    Box* box = &ownBox;
    // The broad phase's word and bit for a body whose box changed.
    std::uint64_t ownMoved = 0;
    std::uint64_t* movedWord = &ownMoved;
    std::uint64_t movedBit = 1;
};

}  // namespace orbilon
