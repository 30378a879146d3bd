/*
 * Checks how a contact point is tied to the body that answers for it, and how a contact list hands
 * each such owner its points back. A point made on a part is re-expressed about the part's parent,
 * and the list then files it under that parent. The list tests add pairs, walk them per owner,
 * then clear and refill the list to show that no earlier point reappears.
 */
#include <gtest/gtest.h>

#include <orbilon/model/Body.h>
#include <orbilon/model/ContactList.h>
#include "support/BodyTestAccess.h"

namespace orbilon {

namespace {

// A minimal concrete body: it draws nothing and reports no collisions, so the only contacts are
// those a test adds by hand.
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
    const ContactPoint p(body, -1, Vector2(0.25, -0.5), Vector2(0.6, 0.8), 3);
    EXPECT_EQ(p.owner, &body);
    EXPECT_EQ(p.body, &body);
    EXPECT_EQ(p.arm, Vector2(0.25, -0.5));
    // The lever is the cross product of arm and normal, 0.2 + 0.3 = 0.5. It stays positive
    // although the sign is -1, so the sign is not folded into it.
    EXPECT_EQ(p.lever, 0.25 * 0.8 - -0.5 * 0.6);
    EXPECT_EQ(p.sign, -1);
    EXPECT_EQ(p.kind, ContactPoint::singleCell);
    EXPECT_EQ(p.cell, 3);
    EXPECT_EQ(p.endCell, ContactPoint::noCell);
    EXPECT_EQ(p.force, 0.0);
}

TEST(ContactPoint, APartsPointIsShiftedToItsParent) {
    PartBody parent(1.0, 2.0);
    PartBody part(1.5, 2.0);
    BodyTestAccess::setParent(part, &parent);
    const ContactPoint p(part, 1, Vector2(0.0, 0.1), Vector2(1.0, 0.0), 2, 5);
    EXPECT_EQ(p.owner, &parent);
    EXPECT_EQ(p.body, &part);
    // The part sits 0.5 to the right of its parent, which is added to the arm (0, 0.1). The lever
    // follows from the shifted arm: 0.5 * 0 - 0.1 * 1 = -0.1.
    EXPECT_EQ(p.arm, Vector2(0.5, 0.1));
    EXPECT_EQ(p.lever, -0.1);
    EXPECT_EQ(p.kind, ContactPoint::cellSpan);
    EXPECT_EQ(p.cell, 2);
    EXPECT_EQ(p.endCell, 5);
}

// Each owner walks its own points in making order, also across pairs and
// when a part's points go to its parent; a cleared owner starts afresh.
TEST(ContactList, FilesEveryPointWithItsOwnerInMakingOrder) {
    PartBody parent(1.0, 2.0);
    PartBody part(1.5, 2.0);
    PartBody other(0.0, 0.0);
    BodyTestAccess::setParent(part, &parent);
    // The cell numbers 0 to 4 serve as tags in making order, so the walks below show which points
    // were filed where.
    const Vector2 n(1.0, 0.0);
    ContactList list;
    list.add(ContactPoint(parent, 1, Vector2(), n, 0), ContactPoint(other, -1, Vector2(), n, 1),
             0.5);
    list.addOneSided(ContactPoint(other, 1, Vector2(), n, 2), 0.0);
    list.add(ContactPoint(part, 1, Vector2(), n, 3), ContactPoint(other, -1, Vector2(), n, 4),
             0.0);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].overlap, 0.5);
    EXPECT_TRUE(list[0].twoSided);
    EXPECT_FALSE(list[1].twoSided);

    std::vector<int> cells;
    for (const ContactPoint& p : list.pointsOf(parent)) cells.push_back(p.cell);
    EXPECT_EQ(cells, (std::vector<int>{0, 3}));
    cells.clear();
    for (const ContactPoint& p : list.pointsOf(other)) cells.push_back(p.cell);
    EXPECT_EQ(cells, (std::vector<int>{1, 2, 4}));
    // The point with cell 3 was made on the part but belongs to the parent, so the part itself has
    // nothing to walk.
    EXPECT_TRUE(list.pointsOf(part).empty());
    EXPECT_FALSE(part.hasContactPoints());

    parent.clearContacts();
    other.clearContacts();
    list.clear();
    EXPECT_TRUE(list.pointsOf(parent).empty());
    list.addOneSided(ContactPoint(other, 1, Vector2(), n, 7), 0.0);
    ASSERT_EQ(list.pointsOf(other).size(), 1u);
    EXPECT_EQ(list.pointsOf(other)[0].cell, 7);
}

// An owner filed with a list that was then cleared, without clearing the
// owner, still starts a fresh walk in the list's next use.
TEST(ContactList, AStaleOwnerStartsAfresh) {
    PartBody a(0.0, 0.0);
    PartBody b(1.0, 0.0);
    const Vector2 n(1.0, 0.0);
    ContactList list;
    // Filing b first puts a's point in the second pair. After the clear a starts in the first
    // pair, so its leftover position differs from its new one.
    list.addOneSided(ContactPoint(b, 1, Vector2(), n, 0), 0.0);
    list.addOneSided(ContactPoint(a, 1, Vector2(), n, 1), 0.0);
    list.clear();
    list.addOneSided(ContactPoint(a, 1, Vector2(), n, 2), 0.0);
    list.addOneSided(ContactPoint(a, 1, Vector2(), n, 3), 0.0);
    std::vector<int> cells;
    for (const ContactPoint& p : list.pointsOf(a)) cells.push_back(p.cell);
    EXPECT_EQ(cells, (std::vector<int>{2, 3}));
}

}  // namespace

}  // namespace orbilon
