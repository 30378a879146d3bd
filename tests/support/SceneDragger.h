#pragma once

#include <cstdint>

#include <orbilon/scenario/ClassicRandom.h>

namespace orbilon {

class Body;
class OrbilonWorld;

// Plays a user who, every `period` steps, presses on a randomly chosen movable
// body of the scene, drags it towards a random point in the box for
// `dragSteps` steps and lets go. With a positive `beyond` the point lies
// instead up to that far beyond a randomly chosen wall. The pointer moves
// evenly from the body to the point over the whole drag, or, with a positive
// `reachSteps`, gets there in that many steps and is held there: a hand quick
// enough to carry a small disc through a wall between two steps.
class SceneDragger {
public:
    SceneDragger(std::uint32_t seed, int period, int dragSteps, float beyond = 0.0f,
                 int reachSteps = 0);

    // Moves the mouse as needed, then steps the world once.
    void step(OrbilonWorld& world);

    bool dragging() const { return held != nullptr; }
    int stepsSinceRelease() const { return sinceRelease; }
    int grabs() const { return grabCount; }

private:
    Body& chooseBody(OrbilonWorld& world);
    float randomIn(float low, float high);
    void press(OrbilonWorld& world);
    void drag(OrbilonWorld& world);

    ClassicRandom random;
    int period;
    int dragSteps;
    float beyond;
    int reachSteps;
    int clock = 0;
    int dragClock = 0;
    int sinceRelease = 0;
    int grabCount = 0;
    const Body* held = nullptr;
    float fromX = 0, fromY = 0, toX = 0, toY = 0;
};

}  // namespace orbilon
