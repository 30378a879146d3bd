#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include "support/BoxWorld.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double boxWidth = BoxWorld::width;
constexpr double boxHeight = BoxWorld::height;

Vector2 end(const CapsuleBody& c, int side) {
    return c.position + Vector2(c.cosAngle, c.sinAngle) * (side * c.halfLength);
}

// How far any part of the capsule reaches past the nearest wall (negative
// when clear).
double penetration(const CapsuleBody& c) {
    double deepest = -1e9;
    for (int side : {-1, 1}) {
        const Vector2 e = end(c, side);
        deepest = std::max(deepest, c.radius - std::min({e.x, boxWidth - e.x, e.y, boxHeight - e.y}));
    }
    return deepest;
}

double penetration(const DiscBody& d) { return BoxWorld::penetration(d); }

// Distance between the two capsules' core segments: 0 when they cross, else
// the nearest of the four end-to-segment distances.
double coreDistance(const CapsuleBody& a, const CapsuleBody& b) {
    const Vector2 p0 = end(a, -1), p1 = end(a, 1), q0 = end(b, -1), q1 = end(b, 1);
    const bool crossing = (p1 - p0).cross(q0 - p0) * (p1 - p0).cross(q1 - p0) < 0.0 &&
                          (q1 - q0).cross(p0 - q0) * (q1 - q0).cross(p1 - q0) < 0.0;
    if (crossing) return 0.0;
    auto toSegment = [](const Vector2& p, const Vector2& s0, const Vector2& s1) {
        const Vector2 d = s1 - s0;
        const double t = std::clamp((p - s0).dot(d) / d.dot(d), 0.0, 1.0);
        return (p - (s0 + d * t)).length();
    };
    return std::min({toSegment(p0, q0, q1), toSegment(p1, q0, q1), toSegment(q0, p0, p1),
                     toSegment(q1, p0, p1)});
}

bool allFinite(const Body& b) {
    for (double v : {b.position.x, b.position.y, b.velocity.x, b.velocity.y, b.angle,
                     b.angularVelocity}) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

// The distance from the axis direction to the nearest of the two directions
// `target` and `target` + pi.
double offAxis(double angle, double target) {
    const double turns = (angle - target) / pi;
    return std::fabs(turns - std::round(turns)) * pi;
}

// Both ends' pairs carry the same overlap, so nothing levels a slight tilt:
// at rest the capsule rocks by less than the contact tolerance at its ends.
TEST(CapsuleWorldBehaviour, PushedOntoTheFloorItComesToRestLyingFlat) {
    BoxWorld world;
    CapsuleBody* capsule = world.addCapsule(0.3, 0.1, 3.0, 1.0, 0.6);
    auto push = [&] {
        capsule->force = Vector2(0.0, -2.0);
        world.step();
        ASSERT_LE(penetration(*capsule), 0.05);
    };
    for (int i = 0; i < 300; ++i) push();
    const Vector2 settled = capsule->position;
    for (int i = 0; i < 100; ++i) {
        push();
        EXPECT_LT(offAxis(capsule->angle, 0.0), 0.02);
        for (int side : {-1, 1}) {
            EXPECT_NEAR(end(*capsule, side).y, capsule->radius, 0.01);
        }
        EXPECT_LT((capsule->position - settled).length(), 0.01);
    }
    EXPECT_NEAR(capsule->position.x, 3.0, 0.3);
}

// First order: the capsule turns while the pull lasts and stops with it.
TEST(CapsuleWorldBehaviour, DraggedByOneEndItTurnsAndFollows) {
    BoxWorld world;
    CapsuleBody* capsule = world.addCapsule(0.3, 0.1, 1.5, 1.0, 0.0);
    world.leftButtonDown(1.8f, 1.0f);  // the plus end
    ASSERT_EQ(world.grabbedBody(), capsule);
    Vector2 pointer(1.8, 1.0);
    for (int i = 0; i < 400; ++i) {
        if (i < 200) pointer.y += 0.01;  // straight up to (1.8, 3.0), then held
        world.setMousePosition(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
        world.step();
    }
    // The grabbed end leads, nearly straight above the centre, at the pointer.
    EXPECT_GT(capsule->angle, 1.3);
    EXPECT_LT(capsule->angle, pi / 2);
    EXPECT_LT((end(*capsule, 1) - pointer).length(), 0.01);
    EXPECT_GT(capsule->position.y, 2.5);
}

TEST(CapsuleWorldBehaviour, ADiscPushedAlongACapsulesSideSlidesAlongIt) {
    BoxWorld world;
    CapsuleBody* capsule = world.addCapsule(1.0, 0.1, 3.0, 0.1, 0.0);  // lying on the floor
    DiscBody* disc = world.addDisc(0.1, 2.3, 0.3);                     // resting on top of it
    for (int i = 0; i < 40; ++i) {
        disc->force = Vector2(1.0, -1.0);  // along the side, and into it
        world.step();
        ASSERT_NEAR(disc->position.y, 0.3, 0.01) << "step " << i;
    }
    EXPECT_GT(disc->position.x, 3.3);
    EXPECT_NEAR(capsule->position.y, 0.1, 0.01);
    EXPECT_LT(offAxis(capsule->angle, 0.0), 0.01);
    // Contacts carry no friction: the capsule is not dragged along.
    EXPECT_NEAR(capsule->position.x, 3.0, 1e-6);
}

TEST(CapsuleWorldBehaviour, CapsulesPushedTogetherCrosswiseSeparate) {
    BoxWorld world;
    CapsuleBody* a = world.addCapsule(0.4, 0.1, 3.0, 2.0, 0.0);
    CapsuleBody* b = world.addCapsule(0.4, 0.1, 3.1, 2.05, pi / 2);  // crossing A
    ASSERT_EQ(coreDistance(*a, *b), 0.0);
    const double touching = a->radius + b->radius;
    double previous = 0.0;
    for (int i = 0; i < 300; ++i) {
        world.step();
        const double distance = coreDistance(*a, *b);
        ASSERT_GE(distance, previous - 1e-9) << "step " << i;  // never back into each other
        ASSERT_LT(distance, touching + contactTolerance) << "step " << i;  // nor flung apart
        previous = distance;
    }
    // The last of the overlap goes slowly: its measure shrinks with the square
    // of the depth.
    EXPECT_GT(previous, 0.9 * touching);
    EXPECT_TRUE(allFinite(*a));
    EXPECT_TRUE(allFinite(*b));
}

TEST(CapsuleWorldBehaviour, ACapsulePushedOntoAnotherCrosswiseDoesNotPassThrough) {
    BoxWorld world;
    CapsuleBody* lower = world.addCapsule(0.5, 0.1, 3.0, 0.1, 0.0);  // on the floor
    CapsuleBody* upper = world.addCapsule(0.3, 0.1, 3.0, 0.6, pi / 2);
    for (int i = 0; i < 200; ++i) {
        upper->force = Vector2(0.0, -2.0);
        world.step();
        ASSERT_GT(coreDistance(*lower, *upper), lower->radius + upper->radius - 0.05)
            << "step " << i;
    }
    EXPECT_NEAR(coreDistance(*lower, *upper), lower->radius + upper->radius, 0.01);
}

// Random capsules among random discs under random pushes and drags stay
// finite and inside. Pushes and the dragged pointer move bodies by at most
// about 0.03 per step, well below the smallest radius.
TEST(CapsuleWorldBehaviour, RandomCapsulesAmongDiscsStayFiniteAndInside) {
    int capsulePairs = 0;
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto within = [&](double low, double high) { return low + (high - low) * unit(random); };
        BoxWorld world;
        const int capsules = 2 + static_cast<int>(random() % 9);
        const int discs = 5 + static_cast<int>(random() % 11);
        for (int i = 0; i < capsules; ++i) {
            const double r = within(0.05, 0.15);
            const double l = within(0.1, 0.5);
            const double reach = l + r;
            world.addCapsule(l, r, within(reach, boxWidth - reach),
                             within(reach, boxHeight - reach), within(0.0, 2 * pi));
        }
        for (int i = 0; i < discs; ++i) {
            const double r = within(0.05, 0.2);
            world.addDisc(r, within(r, boxWidth - r), within(r, boxHeight - r));
        }
        Vector2 pointer(within(0, boxWidth), within(0, boxHeight));
        Vector2 waypoint = pointer;
        for (int i = 0; i < 1500; ++i) {
            if (i % 300 == 0) {
                world.leftButtonUp(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
                world.leftButtonDown(static_cast<float>(pointer.x),
                                     static_cast<float>(pointer.y));
            }
            if ((waypoint - pointer).length() < 0.02) {
                waypoint = Vector2(within(0, boxWidth), within(0, boxHeight));
            }
            const Vector2 toWaypoint = waypoint - pointer;
            pointer += toWaypoint * (0.02 / toWaypoint.length());
            world.setMousePosition(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
            for (CapsuleBody* c : world.capsules) {
                c->force = Vector2(within(-1, 1), within(-1, 1)) * c->mass();
                c->torque = within(-1, 1) * c->inertia();
            }
            for (DiscBody* d : world.discs) {
                d->force = Vector2(within(-1, 1), within(-1, 1)) * d->mass();
            }
            world.step();
            for (const ContactPair& pair : world.contacts()) {
                if (dynamic_cast<CapsuleBody*>(pair.first.body) != nullptr &&
                    dynamic_cast<CapsuleBody*>(pair.second.body) != nullptr) {
                    ++capsulePairs;
                }
            }
            for (const CapsuleBody* c : world.capsules) {
                ASSERT_TRUE(allFinite(*c)) << "seed " << seed << " step " << i;
                ASSERT_LE(penetration(*c), c->radius) << "seed " << seed << " step " << i;
            }
            for (const DiscBody* d : world.discs) {
                ASSERT_TRUE(allFinite(*d)) << "seed " << seed << " step " << i;
                ASSERT_LE(penetration(*d), d->radius) << "seed " << seed << " step " << i;
            }
        }
    }
    EXPECT_GT(capsulePairs, 0);  // capsules did meet each other
}

}  // namespace

}  // namespace orbilon
