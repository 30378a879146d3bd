#include "Episode.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <orbilon/model/Body.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/scenario/ExternalController.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/math/Angles.h>
#include "Interrupts.h"

namespace orbilon {

namespace {

constexpr int shiftAttempts = 64;
constexpr int placementAttempts = 10000;
constexpr std::size_t firstFreeBody = OrbilonWorld::agentIndex + 1;

// A disc, or a capsule around the segment from a to b.
struct Shape {
    Vector2 a;
    Vector2 b;
    double radius;
};

Shape shapeOf(Body& body) {
    if (auto* capsule = dynamic_cast<CapsuleBody*>(&body)) {
        const Vector2 half(std::cos(capsule->angle) * capsule->halfLength,
                           std::sin(capsule->angle) * capsule->halfLength);
        return {capsule->position + half, capsule->position - half, capsule->radius};
    }
    auto& disc = static_cast<DiscBody&>(body);
    return {disc.position, disc.position, disc.radius};
}

Shape moved(const Shape& s, const Vector2& by) { return {s.a + by, s.b + by, s.radius}; }

double pointToSegment(const Vector2& p, const Vector2& a, const Vector2& b) {
    const Vector2 ab = b - a;
    const double len2 = ab.dot(ab);
    double t = len2 > 0.0 ? (p - a).dot(ab) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return (p - (a + ab * t)).length();
}

// Core distance of two shapes of which at least one is a disc, as in the scene.
double coreDistance(const Shape& s, const Shape& t) {
    const bool sIsDisc = s.a == s.b;
    return sIsDisc ? pointToSegment(s.a, t.a, t.b) : pointToSegment(t.a, s.a, s.b);
}

bool clear(const Shape& s, const Shape& t) {
    return coreDistance(s, t) > s.radius + t.radius + contactTolerance;
}

bool inside(const Shape& s, double width, double height) {
    const double m = s.radius + contactTolerance;
    return std::min(s.a.x, s.b.x) >= m && std::min(s.a.y, s.b.y) >= m &&
           std::max(s.a.x, s.b.x) <= width - m && std::max(s.a.y, s.b.y) <= height - m;
}

}  // namespace

Episode::Episode(Task task_, std::uint64_t maxSteps_, bool randomizeStart)
    : taskKind(task_),
      maxEpisodeSteps(maxSteps_),
      randomize(randomizeStart),
      obs(observationSize, 0.0f),
      gridColumns(static_cast<int>(std::ceil(OrbilonWorld::width / exploreCell))),
      gridRows(static_cast<int>(std::ceil(OrbilonWorld::height / exploreCell))),
      visited(static_cast<std::size_t>(gridColumns * gridRows), 0) {}

void Episode::seed(std::uint64_t value) {
    generator.seed(value);
    seeded = true;
}

double Episode::uniform() {
    // 53 random bits: the same numbers on every platform.
    return static_cast<double>(generator() >> 11) * 0x1.0p-53;
}

void Episode::drawStart() {
    OrbilonWorld layout(std::make_unique<Controller>(observationSize, actionSize));
    std::vector<Shape> shapes;
    for (std::size_t i = firstFreeBody; i < layout.bodies().size(); ++i)
        shapes.push_back(shapeOf(*layout.bodies()[i]));

    start.shifts.assign(shapes.size(), Vector2());
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        for (int attempt = 0; attempt < shiftAttempts; ++attempt) {
            const Vector2 shift((uniform() * 2.0 - 1.0) * startShift,
                                (uniform() * 2.0 - 1.0) * startShift);
            if (shift.length() > startShift) continue;
            const Shape candidate = moved(shapes[k], shift);
            bool fits = inside(candidate, OrbilonWorld::width, OrbilonWorld::height);
            for (std::size_t j = 0; fits && j < shapes.size(); ++j)
                fits = j == k || clear(candidate, shapes[j]);
            if (fits) {
                shapes[k] = candidate;
                start.shifts[k] = shift;
                break;
            }
        }
    }

    Agent& agent = layout.agent();
    const double half = agent.axisLength() * 0.5;
    const double radius = agent.leftDisc().radius;
    start.placeAgent = false;
    for (int attempt = 0; attempt < placementAttempts; ++attempt) {
        const Vector2 mid(uniform() * OrbilonWorld::width, uniform() * OrbilonWorld::height);
        const double heading = uniform() * fullTurn;
        const Vector2 axis(std::cos(heading) * half, std::sin(heading) * half);
        const Shape discs[2] = {{mid - axis, mid - axis, radius}, {mid + axis, mid + axis, radius}};
        bool fits = true;
        for (const Shape& d : discs) {
            fits = fits && inside(d, OrbilonWorld::width, OrbilonWorld::height);
            for (const Shape& s : shapes) fits = fits && clear(d, s);
        }
        if (fits) {
            start.agentMidpoint = mid;
            start.agentAngle = heading;
            start.placeAgent = true;
            break;
        }
    }
}

void Episode::build(OrbilonWorld& world) const {
    if (!randomize) return;
    for (std::size_t k = 0; k < start.shifts.size(); ++k) {
        Body& body = *world.bodies()[firstFreeBody + k];
        body.position += start.shifts[k];
        body.updateGeometry();
    }
    if (start.placeAgent)
        world.agent().placeAt(start.agentMidpoint.x, start.agentMidpoint.y, start.agentAngle);
}

void Episode::markCell(const Vector2& p, bool& isNew) {
    const int ix = std::clamp(static_cast<int>(std::floor(p.x / exploreCell)), 0, gridColumns - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(p.y / exploreCell)), 0, gridRows - 1);
    unsigned char& cell = visited[static_cast<std::size_t>(iy * gridColumns + ix)];
    isNew = cell == 0;
    cell = 1;
}

void Episode::reset() {
    if (!seeded) seed((static_cast<std::uint64_t>(std::random_device()()) << 32) ^
                      std::random_device()());
    if (randomize) drawStart();

    scene = std::make_unique<OrbilonWorld>(
        std::make_unique<ExternalController>(observationSize, actionSize));
    build(*scene);

    // What the agent senses at the start, from a trial step that is thrown away.
    OrbilonWorld trial(std::make_unique<Controller>(observationSize, actionSize));
    build(trial);
    trial.step();
    const auto& inputs = trial.agent().inputs();
    std::copy(inputs.begin(), inputs.end(), obs.begin());

    stepsTaken = 0;
    std::fill(visited.begin(), visited.end(), 0);
    bool isNew = false;
    markCell(scene->agent().position, isNew);
}

double Episode::step(const float* action) {
    Agent& agent = scene->agent();
    agent.act(action);

    const Vector2 before = agent.position;
    const Vector2 heading(-agent.sinAngle(), agent.cosAngle());
    scene->step();
    ++stepsTaken;
    std::copy(agent.inputs().begin(), agent.inputs().end(), obs.begin());

    const Vector2& after = agent.position;
    switch (taskKind) {
        case Task::forward:
            return (after.x - before.x) * heading.x + (after.y - before.y) * heading.y;
        case Task::explore: {
            bool isNew = false;
            markCell(after, isNew);
            return isNew ? 1.0 : 0.0;
        }
        case Task::none:
            break;
    }
    return 0.0;
}

double Episode::rollout(Controller& controller) {
    reset();
    controller.resetState();
    double total = 0.0;
    Interrupts interrupts;
    while (!truncated()) {
        controller.receive(obs.data(), obs.size());
        controller.compute();
        for (float x : controller.outputs) {
            if (!(x >= 0.0f && x <= 1.0f))
                throw std::domain_error("controller outputs must be 5 values in [0, 1]");
        }
        total += step(controller.outputs.data());
        interrupts.poll();
    }
    return total;
}

}  // namespace orbilon
