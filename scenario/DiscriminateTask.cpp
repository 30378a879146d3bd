/*
 * Scores a trial in which a disc is to be touched and a capsule avoided. begin finds out which
 * kind of object was drawn by looking at the body in the world, and it resets the counters and
 * records the starting gap, so it must run before an episode's first reward. Each reward call then
 * counts a step, lowers the least gap and may settle the trial, which terminated and outcome
 * report.
 */
#include <orbilon/scenario/DiscriminateTask.h>

#include <algorithm>
#include <cmath>

#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/ContactList.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/OrbilonWorld.h>

namespace orbilon {

namespace {

constexpr double quarterTurn = DiscriminateTask::halfTurn * 0.5;

// Clamping t makes a point beyond either end measure to that end. A zero-length segment takes t =
// 0, so the distance is to a and nothing is divided by zero.
double pointToSegment(const Vector2& p, const Vector2& a, const Vector2& b) {
    const Vector2 ab = b - a;
    const double len2 = ab.dot(ab);
    const double t = std::clamp(len2 > 0.0 ? (p - a).dot(ab) / len2 : 0.0, 0.0, 1.0);
    return (p - (a + ab * t)).length();
}

// Negative when the two overlap. Whatever is not a capsule is cast to DiscBody unchecked, so
// object must be one of these two kinds.
double surfaceGap(const DiscBody& disc, const Body& object) {
    if (auto* capsule = dynamic_cast<const CapsuleBody*>(&object)) {
        const Vector2 half(std::cos(capsule->angle) * capsule->halfLength,
                           std::sin(capsule->angle) * capsule->halfLength);
        return pointToSegment(disc.position, capsule->position + half, capsule->position - half) -
               capsule->radius - disc.radius;
    }
    const auto& other = static_cast<const DiscBody&>(object);
    return (disc.position - other.position).length() - other.radius - disc.radius;
}

bool ofAgent(const ContactPoint& p, const Agent& agent) {
    const Body* discs[2] = {&agent.leftDisc(), &agent.rightDisc()};
    for (const Body* d : discs) {
        if (p.body == d || p.owner == d) return true;
    }
    return p.body == &agent || p.owner == &agent;
}

bool isObject(const ContactPoint& p, const Body& object) {
    return p.body == &object || p.owner == &object;
}

}  // namespace

EpisodeStart DiscriminateTask::drawStart(EpisodeRandom& random, const SceneFile&) const {
    const double delta = (2.0 * random.uniform() - 1.0) * maxTurn;
    const double x = objectMinX + objectSpan * random.uniform();
    const double y = objectMinY + objectSpan * random.uniform();
    const bool disc = random.uniform() < 0.5;
    // Drawn for a disc too, which ignores it, so that the generator advances equally whichever
    // object comes up.
    const double axisAngle = halfTurn * random.uniform();

    SceneFile scene(OrbilonWorld::width, OrbilonWorld::height);
    scene.addAgent(agentX, agentY, delta - quarterTurn);
    if (disc)
        scene.addDisc(discRadius, x, y);
    else
        scene.addCapsule(capsuleHalfLength, capsuleRadius, x, y, axisAngle);
    return EpisodeStart(scene);
}

void DiscriminateTask::begin(const EpisodeStart&, const World& world, const Agent& agent) {
    const Body& object = *world.bodies()[objectIndex];
    isDisc = dynamic_cast<const CapsuleBody*>(&object) == nullptr;
    decided = succeeded = false;
    steps = 0;
    startGap = leastGap = gap(agent, object);
}

bool DiscriminateTask::touching(const World& world, const Agent& agent, const Body& object) {
    for (const ContactPair& pair : world.contacts()) {
        if (!pair.twoSided) continue;
        if ((ofAgent(pair.first, agent) && isObject(pair.second, object)) ||
            (ofAgent(pair.second, agent) && isObject(pair.first, object)))
            return true;
    }
    return false;
}

double DiscriminateTask::gap(const Agent& agent, const Body& object) {
    return std::min(surfaceGap(agent.leftDisc(), object), surfaceGap(agent.rightDisc(), object));
}

double DiscriminateTask::reward(const World& world, const Agent& agent, const StepStart&) {
    if (decided) return 0.0;
    const Body& object = *world.bodies()[objectIndex];
    ++steps;
    leastGap = std::min(leastGap, gap(agent, object));
    // Contact is tested before the step limit, so a touch on step 500 itself still counts as a
    // touch.
    if (touching(world, agent, object)) {
        decided = true;
        succeeded = isDisc;
    } else if (steps >= trialSteps) {
        decided = true;
        succeeded = !isDisc;
    }
    if (!decided) return 0.0;
    if (succeeded) return 1.0;
    if (!isDisc) return 0.0;
    // From a starting gap of 1.5, a least gap of 0.3 gives 0.5 * (1 - 0.2) = 0.4. Overlap counts
    // as 0, which caps this at 0.5, and the test on startGap avoids dividing by zero.
    return startGap > 0.0 ? 0.5 * (1.0 - std::max(0.0, leastGap) / startGap) : 0.0;
}

TaskOutcome DiscriminateTask::outcome() const {
    TaskOutcome o;
    o.judged = decided;
    o.success = succeeded;
    o.object = isDisc ? "disc" : "capsule";
    return o;
}

}  // namespace orbilon
