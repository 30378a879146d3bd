#pragma once

#include <string>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/Body.h>

namespace orbilon {

// A body that logs the world's calls on it ("<name> <operation>") and whose
// bounding box is set by hand. Its mass and inertia are 1.
class ProbeBody : public Body {
public:
    ProbeBody(const std::string& name, std::vector<std::string>& log, Vector2 boxMin = Vector2(0, 0),
              Vector2 boxMax = Vector2(1, 1));
    ~ProbeBody() override;

    void draw(Painter& painter) override;
    void attachToWorld(World& world) override;
    bool collide(Body& other, ContactList* list) override;
    void computeFreeVelocity() override;
    void applyContactForces(const ContactList& list) override;
    void control() override;
    void collideInternal(ContactList& list) override;
    void clearContacts() override;
    void integrate(double dt) override;
    void setBox(const Vector2& low, const Vector2& high);

    std::vector<std::string>& log;
    bool wasListedWhenAttached = false;  // already the world's last body in attachToWorld
};

}  // namespace orbilon
