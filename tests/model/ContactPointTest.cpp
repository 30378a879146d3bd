#include <gtest/gtest.h>

#include "model/Body.h"
#include "model/ContactPoint.h"

namespace {

class PartBody : public Body {
public:
    PartBody(double x, double y) : Body("part", 0, 1.0, blackColour, whiteColour) {
        position = Vector2(x, y);
    }
    void draw(Painter&) override {}
    bool collide(Body&, ContactList*) override { return false; }
};

TEST(ContactPoint, APointOfABodyWithoutParentStaysWithIt) {
    PartBody body(1.0, 2.0);
    auto* p = new ContactPoint(body, -1, Vector2(0.25, -0.5), Vector2(0.6, 0.8), 3);
    EXPECT_EQ(p->owner, &body);
    EXPECT_EQ(p->body, &body);
    EXPECT_EQ(p->arm, Vector2(0.25, -0.5));
    EXPECT_EQ(p->lever, 0.25 * 0.8 - -0.5 * 0.6);
    EXPECT_EQ(p->sign, -1);
    EXPECT_EQ(p->kind, 0);
    EXPECT_EQ(p->cell, 3);
    EXPECT_EQ(p->force, 0.0);
    ASSERT_EQ(body.contactPoints.size(), 1u);
    EXPECT_EQ(body.contactPoints[0].get(), p);
}

TEST(ContactPoint, APartsPointIsShiftedToItsParent) {
    PartBody parent(1.0, 2.0);
    PartBody part(1.5, 2.0);
    part.parent = &parent;
    auto* p = new ContactPoint(part, 1, Vector2(0.0, 0.1), Vector2(1.0, 0.0), 2, 5);
    EXPECT_EQ(p->owner, &parent);
    EXPECT_EQ(p->body, &part);
    EXPECT_EQ(p->arm, Vector2(0.5, 0.1));
    EXPECT_EQ(p->lever, -0.1);
    EXPECT_EQ(p->kind, 1);
    EXPECT_EQ(p->cell, 2);
    EXPECT_EQ(p->endCell, 5);
    EXPECT_TRUE(part.contactPoints.empty());
    ASSERT_EQ(parent.contactPoints.size(), 1u);
    EXPECT_EQ(parent.contactPoints[0].get(), p);

    parent.clearContacts();
    EXPECT_TRUE(parent.contactPoints.empty());
}

// A part's point made in the storage its parent cleared is a fresh point in
// every field, and the storage is not handed out twice.
TEST(ContactPoint, AMadePointReusesStorageItsOwnerCleared) {
    PartBody parent(1.0, 2.0);
    PartBody part(1.5, 2.0);
    part.parent = &parent;
    ContactPoint* old = ContactPoint::make(parent, -1, Vector2(0.3, 0.0), Vector2(0.0, 1.0), 7);
    old->force = 2.5;
    old->row = 4;
    parent.clearContacts();
    ASSERT_TRUE(parent.contactPoints.empty());

    ContactPoint* p = ContactPoint::make(part, 1, Vector2(0.0, 0.1), Vector2(1.0, 0.0), 2, 5);
    ContactPoint* q = ContactPoint::make(part, -1, Vector2(0.0, 0.0), Vector2(0.0, 1.0), 1);
    EXPECT_EQ(p, old);
    EXPECT_NE(q, old);
    EXPECT_EQ(p->owner, &parent);
    EXPECT_EQ(p->body, &part);
    EXPECT_EQ(p->arm, Vector2(0.5, 0.1));
    EXPECT_EQ(p->lever, -0.1);
    EXPECT_EQ(p->sign, 1);
    EXPECT_EQ(p->kind, 1);
    EXPECT_EQ(p->cell, 2);
    EXPECT_EQ(p->endCell, 5);
    EXPECT_EQ(p->force, 0.0);
    EXPECT_EQ(p->row, 0);
    ASSERT_EQ(parent.contactPoints.size(), 2u);
    EXPECT_EQ(parent.contactPoints[0].get(), p);
    EXPECT_EQ(parent.contactPoints[1].get(), q);
    EXPECT_TRUE(part.contactPoints.empty());
}

}  // namespace
