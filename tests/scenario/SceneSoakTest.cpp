#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/RandomWalkController.h>
#include "support/AllocationCounter.h"
#include "support/SceneDragger.h"

namespace orbilon {

namespace {

constexpr int soakSteps = 200000;
constexpr int dragPeriod = 400;
constexpr int dragSteps = 100;
constexpr int settleSteps = 200;
// The pointer goes up to this far beyond a wall, and gets there in a tenth of
// a second: quick enough to carry small discs right through the wall.
constexpr float dragBeyond = 4.0f;
constexpr int reachSteps = 5;
// How far a body may still reach past a wall once the mouse spring has let go
// and the overlap term has had its steps to push it back: the term pushes
// ever more gently as the overlap shrinks, so the last thousandths go slowly.
constexpr double wallTolerance = 0.01;
constexpr double width = 6.0;
constexpr double height = 4.0;

bool finite(const Body& b) {
    return std::isfinite(b.position.x) && std::isfinite(b.position.y) &&
           std::isfinite(b.angle) && std::isfinite(b.velocity.x) &&
           std::isfinite(b.velocity.y) && std::isfinite(b.angularVelocity);
}

bool insideBox(double x, double y, double r) {
    return x - r >= -wallTolerance && x + r <= width + wallTolerance &&
           y - r >= -wallTolerance && y + r <= height + wallTolerance;
}

// Empty when the body lies inside the box, otherwise what sticks out.
std::string outsideBox(const Body& body) {
    if (auto* disc = dynamic_cast<const DiscBody*>(&body)) {
        if (insideBox(disc->position.x, disc->position.y, disc->radius)) return "";
        return "disc at " + std::to_string(disc->position.x) + ", " +
               std::to_string(disc->position.y);
    }
    if (auto* capsule = dynamic_cast<const CapsuleBody*>(&body)) {
        const double hx = capsule->cosAngle * capsule->halfLength;
        const double hy = capsule->sinAngle * capsule->halfLength;
        const Vector2& c = capsule->position;
        if (insideBox(c.x + hx, c.y + hy, capsule->radius) &&
            insideBox(c.x - hx, c.y - hy, capsule->radius))
            return "";
        return "capsule at " + std::to_string(c.x) + ", " + std::to_string(c.y);
    }
    return "";
}

// Whether a disc lies wholly beyond a wall line.
bool throughAWall(const Body& body) {
    const auto* disc = dynamic_cast<const DiscBody*>(&body);
    if (disc == nullptr) return false;
    const Vector2& c = disc->position;
    return std::max({-c.x, c.x - width, -c.y, c.y - height}) > disc->radius;
}

}  // namespace

TEST(SceneSoakTest, LongRunWithDragsBeyondTheWallsStaysFiniteInsideTheBoxAndLeakFree) {
    OrbilonWorld world(std::make_unique<RandomWalkController>(35, 5, 20261215));
    SceneDragger user(4242, dragPeriod, dragSteps, dragBeyond, reachSteps);
    Agent& agent = world.agent();
    const Body* movable[] = {&agent.leftDisc(), &agent.rightDisc(), &*world.bodies()[5],
                             &*world.bodies()[6], &*world.bodies()[7], &*world.bodies()[8],
                             &*world.bodies()[9], &*world.bodies()[10],
                             &*world.bodies()[11]};

    std::int64_t baseline = 0;
    std::int64_t highest = 0;
    Vector2 agentMark = agent.position;
    double lateTravel = 0.0;
    int releasesChecked = 0;
    int stepsThrough = 0;  // summed over the bodies

    for (int step = 1; step <= soakSteps; ++step) {
        user.step(world);
        for (const Body* body : movable) {
            ASSERT_TRUE(finite(*body)) << body->name << " " << step;
            if (throughAWall(*body)) ++stepsThrough;
        }

        if (!user.dragging() && user.stepsSinceRelease() == settleSteps && user.grabs() > 0) {
            ++releasesChecked;
            for (const Body* body : movable) {
                const std::string out = outsideBox(*body);
                ASSERT_TRUE(out.empty()) << out << " at step " << step;
            }
        }
        if (step == 1000) baseline = AllocationCounter::live();
        if (step > 1000) highest = std::max(highest, AllocationCounter::live());
        if (step % 1000 == 0) {
            if (step > soakSteps / 2) lateTravel += (agent.position - agentMark).length();
            agentMark = agent.position;
        }
    }

    EXPECT_GT(user.grabs(), soakSteps / dragPeriod / 2);
    EXPECT_GT(releasesChecked, 0);
    EXPECT_GT(stepsThrough, 0) << "no drag took a body through a wall";
    // Still walking in the second half of the run.
    EXPECT_GT(lateTravel, 1.0);
    // The blocks alive between steps (contact points, pair sets) vary with the
    // number of contacts but must not build up.
    EXPECT_LT(highest - baseline, 500) << "baseline " << baseline;
}

}  // namespace orbilon
