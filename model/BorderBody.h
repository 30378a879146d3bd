#pragma once

#include <string>

#include <orbilon/model/Body.h>

namespace orbilon {

// An immovable straight wall of unlimited length: the line through `position`
// with the unit `normal`, which points into the free side. It never draws,
// moves or gets picked, and builds no contacts itself: a disc or capsule
// paired with it runs its own border test.
class BorderBody : public Body {
public:
    BorderBody(double px, double py, double nx, double ny, const std::string& name);

    void draw(Painter& painter) override;
    bool collideWithBorder(Body& border, ContactList* list) override;
    bool collide(Body& other, ContactList* list) override;
    void integrate(double dt) override;
    void restorePreviousPose() override;
    void computeFreeVelocity() override;
    void applyContactForces(const ContactList& list) override;
    void addSolverTerms(ContactSolver& solver, const ContactList& list,
                        const ContactPoint& point) const override;

    Vector2 normal;  // stored as given, never normalised
};

}  // namespace orbilon
