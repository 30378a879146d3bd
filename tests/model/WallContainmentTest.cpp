#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "support/BoxWorld.h"

namespace orbilon {

namespace {

// The overlap term pushes ever more gently as an overlap shrinks (a shallow
// overlap grows as depth^1.5), so the last thousandths take a few hundred steps.
constexpr int settleSteps = 400;

bool finite(const Body& b) {
    return std::isfinite(b.position.x) && std::isfinite(b.position.y) && std::isfinite(b.angle) &&
           std::isfinite(b.velocity.x) && std::isfinite(b.velocity.y);
}

// How far a circle at `c` stays clear of the nearest wall, less its radius.
double clearance(const Vector2& c, double radius) {
    return std::min({c.x, BoxWorld::width - c.x, c.y, BoxWorld::height - c.y}) - radius;
}

double clearance(const CapsuleBody& capsule) {
    const Vector2 h(capsule.cosAngle * capsule.halfLength, capsule.sinAngle * capsule.halfLength);
    return std::min(clearance(capsule.position + h, capsule.radius),
                    clearance(capsule.position - h, capsule.radius));
}

struct Wall {
    const char* name;
    Vector2 inward;  // unit normal into the box
    Vector2 onLine;  // a point of the wall line
};

const Wall walls[] = {
    {"left", Vector2(1, 0), Vector2(0, 2)},
    {"right", Vector2(-1, 0), Vector2(6, 2)},
    {"bottom", Vector2(0, 1), Vector2(3, 0)},
    {"upper", Vector2(0, -1), Vector2(3, 4)},
};

enum class Shape { smallDisc, largeDisc, capsule };

// Discs of radius 0.1 and 0.25 and a capsule, each with its centre 0.05, 0.3
// or 1.0 behind each wall, however it got there: within the steps every body
// is back inside the box, as far as a contact's tolerance.
TEST(WallContainment, BodiesBehindAnyWallComeBackIntoTheBox) {
    for (const Wall& wall : walls) {
        for (const double depth : {0.05, 0.3, 1.0}) {
            for (const Shape shape : {Shape::smallDisc, Shape::largeDisc, Shape::capsule}) {
                const Vector2 at = wall.onLine - wall.inward * depth;
                SCOPED_TRACE(std::string(wall.name) + " wall, depth " + std::to_string(depth) +
                             ", shape " + std::to_string(static_cast<int>(shape)));
                BoxWorld world;
                Body* body = nullptr;
                if (shape == Shape::capsule) {
                    body = world.addCapsule(0.3, 0.1, at.x, at.y, 0.3);
                } else {
                    body = world.addDisc(shape == Shape::smallDisc ? 0.1 : 0.25, at.x, at.y);
                }
                for (int i = 0; i < settleSteps; ++i) world.step();
                ASSERT_TRUE(finite(*body));
                const double clear = shape == Shape::capsule
                                         ? clearance(*world.capsules[0])
                                         : clearance(body->position, world.discs[0]->radius);
                EXPECT_GE(clear, -contactTolerance);
            }
        }
    }
}

// A small disc wholly inside a larger one is pushed out of it, wherever it
// sits inside; the last of the overlap goes slowly, as between any two discs.
TEST(WallContainment, NestedDiscsPart) {
    for (const Vector2 offset : {Vector2(0.2, 0.05), Vector2(-0.3, 0.0), Vector2(0.0, 0.39)}) {
        SCOPED_TRACE(std::to_string(offset.x) + ", " + std::to_string(offset.y));
        BoxWorld world;
        DiscBody* big = world.addDisc(0.5, 3.0, 2.0);
        DiscBody* small = world.addDisc(0.1, 3.0 + offset.x, 2.0 + offset.y);
        for (int i = 0; i < settleSteps; ++i) world.step();
        ASSERT_TRUE(finite(*big) && finite(*small));
        const double gap = (big->position - small->position).length() - big->radius - small->radius;
        EXPECT_GE(gap, -0.01);
        EXPECT_GE(clearance(big->position, big->radius), -contactTolerance);
        EXPECT_GE(clearance(small->position, small->radius), -contactTolerance);
    }
}

// The user drags a small disc through a wall, holds the pointer far beyond it
// and lets go: the disc goes through (the spring is unbounded) and comes back.
TEST(WallContainment, ADiscDraggedThroughAWallComesBackOnceReleased) {
    for (const Wall& wall : walls) {
        SCOPED_TRACE(wall.name);
        BoxWorld world;
        const Vector2 start = wall.onLine + wall.inward * 0.5;
        DiscBody* disc = world.addDisc(0.1, start.x, start.y);
        world.leftButtonDown(static_cast<float>(start.x), static_cast<float>(start.y));
        ASSERT_EQ(world.grabbedBody(), disc);
        const Vector2 pointer = wall.onLine - wall.inward * 3.3;
        world.setMousePosition(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
        double deepest = 0.0;
        for (int i = 0; i < 100; ++i) {
            world.step();
            deepest = std::min(deepest, (disc->position - wall.onLine).dot(wall.inward));
        }
        EXPECT_LT(deepest, -disc->radius) << "the drag never took the disc through";
        world.leftButtonUp(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
        for (int i = 0; i < 200; ++i) world.step();
        ASSERT_TRUE(finite(*disc));
        EXPECT_GE(clearance(disc->position, disc->radius), -contactTolerance);
    }
}

}  // namespace

}  // namespace orbilon
