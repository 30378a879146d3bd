#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/DiscBody.h>
#include "support/BoxWorld.h"

namespace orbilon {

namespace {

constexpr double boxWidth = BoxWorld::width;
constexpr double boxHeight = BoxWorld::height;

bool allFinite(const Body& b) {
    for (double v : {b.position.x, b.position.y, b.velocity.x, b.velocity.y, b.angle,
                     b.angularVelocity, b.force.x, b.force.y, b.torque})
        if (!std::isfinite(v)) return false;
    return true;
}

double gap(const DiscBody& a, const DiscBody& b) {
    return (a.position - b.position).length() - a.radius - b.radius;
}

class PushIntoWall : public ::testing::TestWithParam<double> {};

// Pushed at a steady speed, the disc never passes the wall, sinks in at most
// one step's travel and settles within the tolerance.
TEST_P(PushIntoWall, DiscStopsAtTheWall) {
    const double push = GetParam();
    BoxWorld world;
    DiscBody* d = world.addDisc(0.1, 3.0, 2.0);
    const double travelPerStep = push / d->mass() * 0.02;
    double deepest = -1.0;
    for (int i = 0; i < 1000; ++i) {
        d->force = Vector2(push, 0.0);
        world.step();
        deepest = std::max(deepest, BoxWorld::penetration(*d));
        ASSERT_LT(d->position.x, boxWidth);
    }
    EXPECT_GT(deepest, -contactTolerance);  // it did reach the wall
    EXPECT_LE(deepest, travelPerStep + contactTolerance);
    EXPECT_LE(BoxWorld::penetration(*d), contactTolerance);
    EXPECT_NEAR(d->velocity.x, 0.0, 1e-4);
    EXPECT_NEAR(d->position.y, 2.0, 1e-9);
}

// Up to a third of the radius per step. A push fast enough to carry the disc
// past the wall line within one step is not stopped (see the wall's test).
INSTANTIATE_TEST_SUITE_P(Pushes, PushIntoWall, ::testing::Values(0.2, 0.5, 1.0));

TEST(WorldBehaviour, DiscsPushedTogetherSeparateAndKeepTheirContact) {
    BoxWorld world;
    DiscBody* a = world.addDisc(0.1, 2.9, 2.0);
    DiscBody* b = world.addDisc(0.1, 3.05, 2.0);  // starts overlapping by 0.05
    for (int i = 0; i < 500; ++i) {
        a->force = Vector2(0.5, 0.0);
        b->force = Vector2(-0.5, 0.0);
        world.step();
        if (i > 0) {
            ASSERT_FALSE(world.contacts().empty()) << "step " << i;
        }
    }
    EXPECT_GE(gap(*a, *b), -contactTolerance);
    EXPECT_LE(gap(*a, *b), contactTolerance);
    EXPECT_LT(a->position.x, b->position.x);
    EXPECT_NEAR(a->velocity.x, 0.0, 1e-3);
    EXPECT_NEAR(b->velocity.x, 0.0, 1e-3);
}

// Coincident centres have no normal of their own; the discs must still part
// along a fixed direction and stay finite.
TEST(WorldBehaviour, DiscsDroppedOnTheSameSpotPartAndStayFinite) {
    BoxWorld world;
    DiscBody* a = world.addDisc(0.1, 3.0, 2.0);
    DiscBody* b = world.addDisc(0.1, 3.0, 2.0);
    for (int i = 0; i < 600; ++i) {
        world.step();
        ASSERT_TRUE(allFinite(*a));
        ASSERT_TRUE(allFinite(*b));
    }
    EXPECT_GT(gap(*a, *b), -contactTolerance);
    // b runs the pair test (it comes second), so it is pushed along +x.
    EXPECT_GT(b->position.x, a->position.x);
    EXPECT_EQ(a->position.y, 2.0);
    EXPECT_EQ(b->position.y, 2.0);
}

TEST(WorldBehaviour, DiscDraggedWithTheMouseFollowsThePointerAndStopsThere) {
    BoxWorld world;
    DiscBody* d = world.addDisc(0.2, 1.0, 1.0);
    world.leftButtonDown(1.0f, 1.0f);
    ASSERT_EQ(world.grabbedBody(), d);
    double previousDistance = 1e9;
    world.setMousePosition(4.0f, 3.0f);
    for (int i = 0; i < 300; ++i) {
        world.step();
        const double distance = (d->position - Vector2(4.0, 3.0)).length();
        ASSERT_LE(distance, previousDistance);
        previousDistance = distance;
    }
    EXPECT_LT(previousDistance, 1e-4);
    EXPECT_LT(d->velocity.length(), 1e-3);
    world.leftButtonUp(4.0f, 3.0f);
    world.step();
    EXPECT_EQ(d->velocity, Vector2(0.0, 0.0));
}

TEST(WorldBehaviour, DiscDraggedIntoACornerStaysInside) {
    BoxWorld world;
    DiscBody* d = world.addDisc(0.1, 3.0, 2.0);
    world.leftButtonDown(3.05f, 2.0f);
    for (int i = 0; i < 400; ++i) {
        world.setMousePosition(6.0f, 4.0f);
        world.step();
        ASSERT_LE(BoxWorld::penetration(*d), d->radius);
    }
    EXPECT_LT(d->position.x, boxWidth);
    EXPECT_LT(d->position.y, boxHeight);
    EXPECT_GT(d->position.x, boxWidth - 2 * d->radius);
    EXPECT_GT(d->position.y, boxHeight - 2 * d->radius);
}

// Random discs under random pushes and drags stay finite, inside, and with a
// bounded number of contacts. Pushes and the dragged pointer move bodies by
// at most about 0.03 per step, well below the smallest radius.
TEST(WorldBehaviour, RandomDiscsUnderRandomForcesAndDragsStayInside) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        auto within = [&](double low, double high) { return low + (high - low) * unit(random); };
        BoxWorld world;
        const int count = 20 + static_cast<int>(random() % 41);
        while (static_cast<int>(world.discs.size()) < count) {
            const double r = within(0.05, 0.2);
            const double x = within(r, boxWidth - r);
            const double y = within(r, boxHeight - r);
            bool clear = true;
            for (const DiscBody* o : world.discs)
                clear = clear && (o->position - Vector2(x, y)).length() > r + o->radius;
            if (clear) world.addDisc(r, x, y);
        }
        Vector2 pointer(within(0, boxWidth), within(0, boxHeight));
        Vector2 waypoint = pointer;
        std::size_t mostContacts = 0;
        for (int i = 0; i < 10000; ++i) {
            if (i % 500 == 0) {
                world.leftButtonUp(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
                world.leftButtonDown(static_cast<float>(pointer.x),
                                     static_cast<float>(pointer.y));
            }
            if ((waypoint - pointer).length() < 0.02)
                waypoint = Vector2(within(0, boxWidth), within(0, boxHeight));
            const Vector2 toWaypoint = waypoint - pointer;
            pointer += toWaypoint * (0.02 / toWaypoint.length());
            world.setMousePosition(static_cast<float>(pointer.x), static_cast<float>(pointer.y));
            for (DiscBody* d : world.discs) {
                d->force = Vector2(within(-1, 1), within(-1, 1)) * d->mass();
                d->torque = within(-1, 1) * d->inertia();
            }
            world.step();
            mostContacts = std::max(mostContacts, world.contacts().size());
            for (const DiscBody* d : world.discs) {
                ASSERT_TRUE(allFinite(*d)) << "seed " << seed << " step " << i;
                ASSERT_LE(BoxWorld::penetration(*d), d->radius + contactTolerance)
                    << "seed " << seed << " step " << i;
            }
        }
        // Each disc touches at most six others and two walls.
        EXPECT_LE(mostContacts, 4u * world.discs.size()) << "seed " << seed;
    }
}

// Every double of every body's state, as bits.
std::vector<std::uint64_t> stateBits(const World& world) {
    std::vector<std::uint64_t> bits;
    for (const auto& b : world.bodies()) {
        for (double v : {b->position.x, b->position.y, b->velocity.x, b->velocity.y, b->angle,
                         b->angularVelocity}) {
            std::uint64_t u;
            std::memcpy(&u, &v, sizeof u);
            bits.push_back(u);
        }
    }
    return bits;
}

TEST(WorldBehaviour, TwoWorldsBuiltAlikeStayBitIdentical) {
    auto run = [] {
        auto world = std::make_unique<BoxWorld>();
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < 30; ++i)
            world->addDisc(0.1, 0.2 + 0.55 * (i % 10), 0.3 + 0.8 * (i / 10));
        world->leftButtonDown(0.2f, 0.3f);
        for (int i = 0; i < 10000; ++i) {
            world->setMousePosition(static_cast<float>(6.0 * unit(random)),
                                    static_cast<float>(4.0 * unit(random)));
            for (DiscBody* d : world->discs)
                d->force = Vector2(unit(random) - 0.5, unit(random) - 0.5);
            world->step();
        }
        return world;
    };
    const auto first = run();
    const auto second = run();
    EXPECT_EQ(stateBits(*first), stateBits(*second));
    EXPECT_EQ(first->contacts().size(), second->contacts().size());
}

}  // namespace

}  // namespace orbilon
