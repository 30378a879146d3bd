/*
 * Checks how a World holds one body by a point and pulls it with a spring. A press picks a body
 * and stores the grabbed point in the body's own frame; later pointer positions become the
 * spring's target, and a step turns the pull into velocity until the release. The first group goes
 * through the mouse calls, with the spring alone checked against a table of cases. The second
 * drives the same grab without a mouse and demands identical results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <orbilon/model/BorderBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>
#include "support/WorldTestAccess.h"
#include "support/BoxWorld.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;

TEST(WorldMouse, PressOnEmptySpaceGrabsNothing) {
    World world;
    world.addBody(std::make_unique<BorderBody>(0.0, 0.0, 0.0, 1.0, "bottom border"));
    addDisc(world, 0.1, 1.0, 1.0);
    // The press misses the disc at (1, 1) as well, yet the pointer position is still recorded, as
    // the next checks show.
    world.leftButtonDown(3.0f, -1.0f);  // behind the floor: walls are never grabbed
    EXPECT_EQ(world.grabbedBody(), nullptr);
    EXPECT_EQ(world.mouseX(), 3.0f);
    EXPECT_EQ(world.mouseY(), -1.0f);
    world.leftButtonUp(3.5f, 1.0f);
    EXPECT_EQ(world.grabbedBody(), nullptr);
    EXPECT_EQ(world.mouseX(), 3.5f);
}

TEST(WorldMouse, TheFirstBodyAddedUnderThePointerIsGrabbedUntilRelease) {
    World world;
    Body* under = addDisc(world, 0.5, 1.0, 1.0);
    addDisc(world, 0.5, 1.2, 1.0);
    // The point lies inside both discs: 0.1 from the first centre and about 0.22 from the second,
    // with radii of 0.5. Order of adding decides, not distance or which is drawn on top.
    world.leftButtonDown(1.1f, 1.0f);
    EXPECT_EQ(world.grabbedBody(), under);
    // 1.1f is not exactly 1.1, so x needs a tolerance, while y comes from 1.0f and is exact.
    EXPECT_NEAR(world.grabOffset().x, 0.1, 1e-7);
    EXPECT_EQ(world.grabOffset().y, 0.0);

    // A press that misses keeps the grab; a right press only moves the target.
    world.leftButtonDown(5.0f, 3.0f);
    EXPECT_EQ(world.grabbedBody(), under);
    world.rightButtonDown(2.0f, 2.0f);
    world.rightButtonUp(2.5f, 2.5f);
    EXPECT_EQ(world.grabbedBody(), under);
    EXPECT_EQ(world.mouseX(), 2.5f);

    world.leftButtonUp(2.0f, 2.0f);
    EXPECT_EQ(world.grabbedBody(), nullptr);
}

TEST(WorldMouse, RightAfterAPressTheSpringIsRelaxed) {
    World world;
    Body* d = addDisc(world, 0.5, 1.0, 1.0);
    // A turned disc makes the press convert the offset (0.25, -0.125) into the body's frame and
    // the spring turn it back. If the two rotations did not cancel, a fresh grab would already
    // pull.
    d->angle = 0.7;
    world.leftButtonDown(1.25f, 0.875f);
    ASSERT_EQ(world.grabbedBody(), d);
    world.applyMouseSpring();
    EXPECT_NEAR(d->force.x, 0.0, 1e-14);
    EXPECT_NEAR(d->force.y, 0.0, 1e-14);
    EXPECT_NEAR(d->torque, 0.0, 1e-14);
}

// One pull and its expected effect. The offset is in the body's frame, the stretch from anchor to
// pointer in world axes. The force is 5 times the stretch, and the torque is the turned offset
// crossed with it: (0, 0.5) with (5, 0) gives 0 * 0 - 0.5 * 5 = -2.5.
struct SpringCase {
    Vector2 grabOffset;
    double angle;
    Vector2 pointerFromAnchor;
    Vector2 force;
    double torque;
};

class MouseSpring : public ::testing::TestWithParam<SpringCase> {};

TEST_P(MouseSpring, PullsTheGrabbedPointTowardsThePointer) {
    const SpringCase c = GetParam();
    World world;
    Body* d = addDisc(world, 1.0, 2.0, 2.0);
    d->angle = c.angle;
    d->force = Vector2(1.0, -1.0);  // the spring adds to what is there
    d->torque = 0.5;
    WorldTestAccess::hold(world, *d, c.grabOffset);
    // The offset turned by the body's angle, worked out here independently so that the pointer can
    // be placed at a known stretch from the anchor.
    const Vector2 r(c.grabOffset.x * std::cos(c.angle) - c.grabOffset.y * std::sin(c.angle),
                    c.grabOffset.x * std::sin(c.angle) + c.grabOffset.y * std::cos(c.angle));
    world.setMousePosition(static_cast<float>(2.0 + r.x + c.pointerFromAnchor.x),
                           static_cast<float>(2.0 + r.y + c.pointerFromAnchor.y));
    world.applyMouseSpring();
    // The pointer passes through float, and the spring multiplies that rounding by 5, hence 1e-6
    // here rather than the tighter bounds elsewhere.
    EXPECT_NEAR(d->force.x, 1.0 + c.force.x, 1e-6);
    EXPECT_NEAR(d->force.y, -1.0 + c.force.y, 1e-6);
    EXPECT_NEAR(d->torque, 0.5 + c.torque, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseSpring,
    ::testing::Values(SpringCase{{0.5, 0.0}, 0.0, {1.0, 0.0}, {5.0, 0.0}, 0.0},
                      SpringCase{{0.0, 0.5}, 0.0, {1.0, 0.0}, {5.0, 0.0}, -2.5},
                      SpringCase{{0.0, 0.0}, 1.0, {-0.5, 2.0}, {-2.5, 10.0}, 0.0},
                      // The offset turns with the body: (0.5, 0) at a quarter turn is (0, 0.5).
                      SpringCase{{0.5, 0.0}, pi / 2, {1.0, 0.0}, {5.0, 0.0}, -2.5},
                      SpringCase{{0.5, 0.0}, pi, {0.0, 1.0}, {0.0, 5.0}, -2.5}));

TEST(WorldMouse, StepAppliesTheSpringOnlyWhileGrabbing) {
    World world;
    Body* d = addDisc(world, 0.1, 1.0, 1.0);
    world.leftButtonDown(1.0f, 1.0f);
    world.setMousePosition(2.0f, 1.0f);
    world.step();
    // Grabbed at its centre and pulled from one unit away, the disc gets force 5; velocity is
    // force over mass, with no time step in it.
    EXPECT_NEAR(d->velocity.x, 5.0 * 1.0 / d->mass(), 1e-12);
    EXPECT_EQ(d->velocity.y, 0.0);
    world.leftButtonUp(2.0f, 1.0f);
    world.step();
    // Without the spring no force is left, and the velocity does not carry over from the step
    // before.
    EXPECT_EQ(d->velocity, Vector2(0.0, 0.0));
}

// The grab in world coordinates, without a mouse: the adapter's press, drag
// and release are these operations, to the bit.
TEST(WorldGrab, TheMouseOperationsAreTheGrabsOwn) {
    BoxWorld byMouse;
    BoxWorld byGrab;
    for (BoxWorld* w : {&byMouse, &byGrab}) {
        w->addDisc(0.3, 2.0, 2.0);
        // The second disc starts 0.1 clear of the first, on the side the drag heads for.
        w->addDisc(0.2, 2.6, 2.0);
    }
    byMouse.leftButtonDown(2.1f, 2.1f);
    EXPECT_TRUE(byGrab.grabAt(2.1f, 2.1f));
    EXPECT_EQ(byGrab.grabbedBody(), byGrab.discs[0]);
    EXPECT_EQ(*byGrab.grabbedPoint(), *byMouse.grabbedPoint());
    for (int i = 0; i < 100; ++i) {
        const float x = 2.1f + 0.01f * static_cast<float>(i);
        byMouse.setMousePosition(x, 2.5f);
        byGrab.moveGrabTarget(x, 2.5f);
        byMouse.step();
        byGrab.step();
    }
    // The release point differs from the last target, about 3.09, but must not matter: releaseGrab
    // takes no position and the worlds still have to agree.
    byMouse.leftButtonUp(3.0f, 2.5f);
    byGrab.releaseGrab();
    // Steps after the release would show up any trace of the grab left behind in one world only.
    for (int i = 0; i < 10; ++i) {
        byMouse.step();
        byGrab.step();
    }
    for (std::size_t i = 0; i < byMouse.bodies().size(); ++i) {
        EXPECT_EQ(byGrab.bodies()[i]->position, byMouse.bodies()[i]->position) << i;
        EXPECT_EQ(byGrab.bodies()[i]->angle, byMouse.bodies()[i]->angle) << i;
    }
    EXPECT_GT(byGrab.discs[0]->position.x, 2.3);  // it was dragged
    // The grab knows no mouse.
    EXPECT_EQ(byGrab.mouseX(), 0.0f);
    EXPECT_EQ(byGrab.grabbedBody(), nullptr);
}

TEST(WorldGrab, AMissChangesNothing) {
    BoxWorld world;
    Body* disc = world.addDisc(0.3, 2.0, 2.0);
    ASSERT_TRUE(world.grabAt(2.0f, 2.0f));
    // The target is moved off the grab point first, so a miss that reset it would be noticed.
    world.moveGrabTarget(4.0f, 3.0f);
    EXPECT_FALSE(world.grabAt(5.5f, 0.5f));
    EXPECT_EQ(world.grabbedBody(), disc);
    EXPECT_EQ(world.grabTargetX(), 4.0f);
    EXPECT_EQ(world.grabTargetY(), 3.0f);
}

}  // namespace

}  // namespace orbilon
