/*
 * Plays a user who repeatedly grabs a body with the mouse, pulls it to a random point and lets go.
 * Each call of step may press, then moves or releases the pointer, and then advances the world by
 * one step. All choices come from one seeded generator, so a seed fixes the whole sequence of
 * drags.
 */
#include "support/SceneDragger.h"

#include <orbilon/model/Body.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

SceneDragger::SceneDragger(std::uint32_t seed, int period_, int dragSteps_, float beyond_,
                           int reachSteps_)
    : random(seed),
      period(period_),
      dragSteps(dragSteps_),
      beyond(beyond_),
      reachSteps(reachSteps_ > 0 && reachSteps_ < dragSteps_ ? reachSteps_ : dragSteps_) {}

void SceneDragger::step(OrbilonWorld& world) {
    ++clock;
    if (held == nullptr && clock % period == 0) press(world);
    // Runs in the same step as a successful press. With dragSteps at 100 the pointer is set in 100
    // steps, the first being that of the press, and the button goes up in the next one.
    if (held != nullptr) drag(world);
    world.step();
    ++sinceRelease;
}

// The six free discs, the capsule or one half of the agent.
Body& SceneDragger::chooseBody(OrbilonWorld& world) {
    // Choices 0 to 6 pick the bodies listed right after the agent, 7 its left disc and 8 its
    // right.
    const int choice = random.next() % 9;
    if (choice < 7) return *world.bodies()[OrbilonWorld::agentIndex + 1 + choice];
    Agent& agent = world.agent();
    return choice == 7 ? static_cast<Body&>(agent.leftDisc()) : agent.rightDisc();
}

float SceneDragger::randomIn(float low, float high) {
    return low + (high - low) * static_cast<float>(random.next()) /
                     static_cast<float>(ClassicRandom::maxValue);
}

void SceneDragger::press(OrbilonWorld& world) {
    Body& target = chooseBody(world);
    fromX = static_cast<float>(target.position.x);
    fromY = static_cast<float>(target.position.y);
    toX = randomIn(0.3f, 5.7f);
    toY = randomIn(0.3f, 3.7f);
    // With beyond at 0 no further random numbers are drawn, so the same seed gives a different
    // sequence than with a positive value.
    if (beyond > 0.0f) {
        // Out through the left, right, bottom or upper wall of the 6 x 4 box.
        const float depth = randomIn(0.0f, beyond);
        // Only one coordinate is replaced; the other stays within the box, so the pointer leaves
        // through a single wall.
        switch (random.next() % 4) {
            case 0: toX = -depth; break;
            case 1: toX = 6.0f + depth; break;
            case 2: toY = -depth; break;
            default: toY = 4.0f + depth; break;
        }
    }
    world.leftButtonDown(fromX, fromY);
    // The press may land on an overlapping body added earlier; whatever the
    // world grabbed is what gets dragged.
    held = world.grabbedBody();
    if (held == nullptr) return;
    ++grabCount;
    dragClock = 0;
}

void SceneDragger::drag(OrbilonWorld& world) {
    ++dragClock;
    if (dragClock > dragSteps) {
        world.leftButtonUp(toX, toY);
        held = nullptr;
        // The step that follows in the same call raises this to 1.
        sinceRelease = 0;
        return;
    }
    // The share of the way covered: with reachSteps at 5 it is 0.2, 0.4, 0.6, 0.8 and 1, after
    // which the pointer rests at the target until release.
    const float t = dragClock >= reachSteps
                        ? 1.0f
                        : static_cast<float>(dragClock) / static_cast<float>(reachSteps);
    world.setMousePosition(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
}

}  // namespace orbilon
