#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <orbilon/model/BorderBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/BroadPhase.h>
#include "support/BodyTestAccess.h"
#include "support/ProbeBody.h"

namespace orbilon {

namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// Bodies numbered in the order added, as the world numbers them.
struct Bodies {
    std::vector<std::string> log;
    std::vector<std::unique_ptr<ProbeBody>> list;
    BroadPhase broadPhase;
    ContactList contacts;

    ProbeBody& add(Vector2 min, Vector2 max) {
        list.push_back(std::make_unique<ProbeBody>(std::to_string(list.size()), log, min, max));
        BodyTestAccess::setWorldIndex(*list.back(), list.size() - 1);
        broadPhase.add(*list.back());
        return *list.back();
    }

    Pairs found() {
        Pairs out;
        for (const BodyPair& p : broadPhase.findPairs(contacts))
            out.emplace_back(p.first->worldIndex(), p.second->worldIndex());
        return out;
    }

    // Every pair of closed boxes that overlap, in pair order.
    Pairs expected() const {
        Pairs out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                const Body& a = *list[i];
                const Body& b = *list[j];
                if (b.boxMin().x <= a.boxMax().x && a.boxMin().x <= b.boxMax().x &&
                    b.boxMin().y <= a.boxMax().y && a.boxMin().y <= b.boxMax().y)
                    out.emplace_back(i, j);
            }
        }
        return out;
    }
};

// Many small boxes, some on a coarse lattice so that they touch and share
// edges exactly, a few medium ones, walls as half-planes and two unbounded
// boxes, each step moved a little, a few jumping far.
TEST(BroadPhaseTest, FindsExactlyTheOverlappingPairsInPairOrder) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(0.0, 10.0);
        std::uniform_real_distribution<double> size(0.05, 0.3);
        std::uniform_int_distribution<int> lattice(0, 40);
        Bodies bodies;
        const double big = 1e7;
        bodies.add({-big, -big}, {0.0, big});    // left wall
        bodies.add({-big, -big}, {big, 0.0});    // floor
        for (int i = 0; i < 400; ++i) {
            if (i == 100 || i == 300) bodies.add({-big, -big}, {big, big});
            if (i % 3 == 0) {
                const Vector2 min(lattice(random) * 0.25, lattice(random) * 0.25);
                bodies.add(min, min + Vector2(0.25, 0.25));
            } else if (i % 50 == 1) {
                const Vector2 min(place(random), place(random));
                bodies.add(min, min + Vector2(3.0, 1.0));
            } else {
                const Vector2 min(place(random), place(random));
                const double s = size(random);
                bodies.add(min, min + Vector2(s, s));
            }
        }
        std::uniform_real_distribution<double> nudge(-0.05, 0.05);
        for (int step = 0; step < 6; ++step) {
            const Pairs found = bodies.found();
            ASSERT_EQ(found, bodies.expected()) << "seed " << seed << " step " << step;
            for (auto& body : bodies.list) {
                if (body->boxMax().x - body->boxMin().x > 100.0) continue;
                const Vector2 shift = body->worldIndex() % 97 == 0
                                          ? Vector2(place(random), -place(random))
                                          : Vector2(nudge(random), nudge(random));
                body->setBox(body->boxMin() + shift, body->boxMax() + shift);
            }
            if (step == 2) bodies.add({5.0, 5.0}, {5.1, 5.1});
        }
    }
}

// A world of a few dozen bodies keeps its pairs from step to step and meets
// again only the bodies whose boxes changed: some steps nothing moves, some a
// few bodies, some most of them; boxes touch on a lattice, turn inside out,
// lose a coordinate to a NaN and get it back.
TEST(BroadPhaseTest, SmallWorldFollowsTheBoxesThatChange) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> place(0.0, 4.0);
        std::uniform_int_distribution<int> lattice(0, 16);
        std::uniform_int_distribution<int> pick(0, 39);
        Bodies bodies;
        const double big = 1e7;
        bodies.add({-big, -big}, {0.0, big});  // left wall
        bodies.add({-big, -big}, {big, 0.0});  // floor
        bodies.add({-big, -big}, {big, big});  // unbounded
        while (bodies.list.size() < 40) {
            const Vector2 min(lattice(random) * 0.25, lattice(random) * 0.25);
            bodies.add(min, min + Vector2(0.25, 0.25));
        }
        for (int step = 0; step < 40; ++step) {
            ASSERT_EQ(bodies.found(), bodies.expected()) << "seed " << seed << " step " << step;
            const int moving = step % 5 == 0 ? 0 : (step % 7 == 0 ? 30 : 1 + step % 4);
            for (int i = 0; i < moving; ++i) {
                ProbeBody& body = *bodies.list[static_cast<std::size_t>(3 + pick(random) % 37)];
                const int how = pick(random);
                if (how < 3) {
                    body.setBox({std::nan(""), body.boxMin().y}, body.boxMax());
                } else if (how < 5) {
                    body.setBox({body.boxMin().x, std::nan("")}, body.boxMax());
                } else if (how < 7) {
                    body.setBox(body.boxMax(), body.boxMin());  // inside out
                } else if (how < 20) {
                    const Vector2 min(lattice(random) * 0.25, lattice(random) * 0.25);
                    body.setBox(min, min + Vector2(0.25, 0.25));
                } else {
                    const Vector2 min(place(random), place(random));
                    body.setBox(min, min + Vector2(0.3, 0.2));
                }
            }
        }
    }
}

// Walls never touch each other, so a small world keeps no pair of two walls
// for the pair tests; listed, the pairs are all there.
TEST(BroadPhaseTest, SmallWorldListsThePairsOfWalls) {
    std::vector<std::unique_ptr<BorderBody>> walls;
    walls.push_back(std::make_unique<BorderBody>(0, 0, 1, 0, "left"));
    walls.push_back(std::make_unique<BorderBody>(0, 0, 0, 1, "floor"));
    walls.push_back(std::make_unique<BorderBody>(6, 0, -1, 0, "right"));
    walls.push_back(std::make_unique<BorderBody>(0, 4, 0, -1, "top"));
    // The bodies outlive the broad phase, which hands them their boxes back.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<ProbeBody>> probes;
    BroadPhase broadPhase;
    std::vector<Body*> all;
    for (std::size_t i = 0; i < walls.size(); ++i) {
        BodyTestAccess::takeKind(*walls[i]);
        BodyTestAccess::setWorldIndex(*walls[i], i);
        broadPhase.add(*walls[i]);
        all.push_back(walls[i].get());
    }
    for (const double x : {-0.5, 3.0, 5.9}) {
        probes.push_back(std::make_unique<ProbeBody>("p", log, Vector2(x, -0.1), Vector2(x + 0.2, 0.1)));
        BodyTestAccess::setWorldIndex(*probes.back(), all.size());
        broadPhase.add(*probes.back());
        all.push_back(probes.back().get());
    }
    ContactList contacts;
    for (int step = 0; step < 3; ++step) {
        Pairs expected;
        for (std::size_t i = 0; i < all.size(); ++i) {
            for (std::size_t j = i + 1; j < all.size(); ++j) {
                const Body& a = *all[i];
                const Body& b = *all[j];
                if (b.boxMin().x <= a.boxMax().x && a.boxMin().x <= b.boxMax().x &&
                    b.boxMin().y <= a.boxMax().y && a.boxMin().y <= b.boxMax().y)
                    expected.emplace_back(i, j);
            }
        }
        Pairs listed;
        for (const BodyPair& p : broadPhase.findPairs(contacts))
            listed.emplace_back(p.first->worldIndex(), p.second->worldIndex());
        EXPECT_EQ(listed, expected) << "step " << step;
        Pairs handed;
        broadPhase.forEachPair(
            [&handed](Body& a, Body& b) { handed.emplace_back(a.worldIndex(), b.worldIndex()); },
            [&handed](Body& a, Body* const* others, std::size_t count) {
                for (std::size_t k = 0; k < count; ++k)
                    handed.emplace_back(a.worldIndex(), others[k]->worldIndex());
            });
        Pairs withoutWallPairs;
        for (const auto& pair : expected) {
            if (pair.second >= walls.size()) withoutWallPairs.push_back(pair);
        }
        EXPECT_EQ(handed, withoutWallPairs) << "step " << step;
        probes[static_cast<std::size_t>(step)]->setBox(Vector2(2, 3.95), Vector2(2.2, 4.2));
    }
}

// Bodies too far apart for any grid, and a box lost to a failed step, among
// enough others that the grid is used.
TEST(BroadPhaseTest, FarSpreadAndNotANumberBoxes) {
    Bodies bodies;
    for (int i = 0; i < 80; ++i) bodies.add({100.0 + 2 * i, 0}, {101.0 + 2 * i, 1});
    bodies.add({0, 0}, {1, 1});
    bodies.add({0.5, 0.5}, {1.5, 1.5});
    bodies.add({1.5e308, 1.5e308}, {1.5e308, 1.5e308});
    bodies.add({-1.5e308, -1.5e308}, {-1.5e308, -1.5e308});
    bodies.add({1.5e308, 1.5e308}, {1.5e308, 1.5e308});
    EXPECT_EQ(bodies.found(), (Pairs{{80, 81}, {82, 84}}));
    bodies.add({std::nan(""), 0}, {std::nan(""), 1});
    EXPECT_EQ(bodies.found(), (Pairs{{80, 81}, {82, 84}}));
}

// A box that is not a number stops the sweep list's sort, so the bodies
// behind it may start before those in front: B overlaps A but comes after E,
// which starts beyond A's end. In a small world and, with far-off bodies
// added first, in a large one.
TEST(BroadPhaseTest, NotANumberBoxAmidTheSweepListHidesNoPair) {
    for (const int faraway : {0, 80}) {
        Bodies bodies;
        for (int i = 0; i < faraway; ++i) bodies.add({100.0 + 2 * i, 0}, {101.0 + 2 * i, 1});
        bodies.add({1, 0}, {2, 1});
        bodies.add({5, 0}, {6, 1});
        bodies.add({std::nan(""), 0}, {std::nan(""), 1});
        bodies.add({0, 0}, {1.5, 1});
        const auto a = static_cast<std::size_t>(faraway);
        for (int step = 0; step < 2; ++step) {
            EXPECT_EQ(bodies.found(), (Pairs{{a, a + 3}})) << faraway << " far off, step " << step;
        }
    }
}

// The sweep list is what a stable sort of last step's order gives, also on
// the first step, when the bodies come in any order; each body collides its
// own parts once, in that order.
TEST(BroadPhaseTest, SweepOrderIsStableFromStepToStep) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> key(0, 30);
    Bodies bodies;
    for (int i = 0; i < 500; ++i) {
        const Vector2 min(key(random), 0.0);
        bodies.add(min, min + Vector2(0.5, 0.5));
    }
    std::vector<Body*> previous;
    for (auto& body : bodies.list) previous.push_back(body.get());
    for (int step = 0; step < 3; ++step) {
        std::vector<Body*> expected = previous;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Body* a, const Body* b) { return a->boxMin().x < b->boxMin().x; });
        bodies.log.clear();
        bodies.found();
        const std::vector<Body*> order = bodies.broadPhase.sweepOrder();
        ASSERT_EQ(order, expected) << "step " << step;
        std::vector<std::string> internal;
        for (const Body* b : order) internal.push_back(b->name + " internal");
        EXPECT_EQ(bodies.log, internal);
        previous = order;
        // Most stay put, a few move a little, some far.
        for (auto& body : bodies.list) {
            const int r = key(random);
            const double shift = r == 0 ? 20.0 : (r < 4 ? 1.0 : 0.0);
            const double x = std::fmod(body->boxMin().x + shift, 31.0);
            body->setBox(Vector2(x, body->boxMin().y), Vector2(x + 0.5, body->boxMax().y));
        }
    }
}

}  // namespace

}  // namespace orbilon
