/*
 * Varies a one-agent scene by rejection sampling and builds the result into a world. shifted first
 * builds the plain scene into a temporary world to read the bodies' shapes, then searches for free
 * places using those shapes alone, and keeps only the accepted shifts and agent pose. build later
 * repeats the scene's construction and applies these moves on top. The two agree because shifts
 * are stored by position after the agent in the world's list of bodies, so that order must be the
 * same in both builds.
 */
#include <orbilon/scenario/EpisodeStart.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include <orbilon/math/Angles.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/ModelConstants.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/EpisodeRandom.h>

namespace orbilon {

namespace {

// A disc, or a capsule around the segment from a to b.
struct Shape {
    Vector2 a;
    Vector2 b;
    double radius;
};

// A disc becomes a segment whose two ends coincide, so discs and capsules share the same distance
// and bounds tests.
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

// Core distance of two shapes of which at least one is a disc.
double coreDistance(const Shape& s, const Shape& t) {
    // Exact equality is reliable here: a disc's ends are copies of one position, and moved adds
    // the same shift to both.
    const bool sIsDisc = s.a == s.b;
    return sIsDisc ? pointToSegment(s.a, t.a, t.b) : pointToSegment(t.a, s.a, s.b);
}

bool clear(const Shape& s, const Shape& t) {
    return coreDistance(s, t) > s.radius + t.radius + contactTolerance;
}

// Testing the two ends is enough, since the segment between them cannot leave a rectangle that
// holds both. The margin m keeps the rounded surface at least contactTolerance from each wall.
bool inside(const Shape& s, double width, double height) {
    const double m = s.radius + contactTolerance;
    return std::min(s.a.x, s.b.x) >= m && std::min(s.a.y, s.b.y) >= m &&
           std::max(s.a.x, s.b.x) <= width - m && std::max(s.a.y, s.b.y) <= height - m;
}

// The bodies after the walls and the agent: the free discs, then the capsules.
std::size_t firstFreeBody(const World& world) {
    std::size_t i = 0;
    while (i < world.bodies().size() && dynamic_cast<Agent*>(world.bodies()[i].get()) == nullptr)
        ++i;
    // Relies on the world holding an agent, which the constructor's check on the scene provides
    // for; without one the index would lie past the end.
    return i + 1;
}

}  // namespace

EpisodeStart::EpisodeStart(SceneFile scene) : sceneFile(std::move(scene)) {
    if (sceneFile.agents.size() != 1)
        throw std::invalid_argument("an episode's scene must hold exactly one agent, this one holds " +
                                    std::to_string(sceneFile.agents.size()));
}

EpisodeStart EpisodeStart::shifted(SceneFile scene, EpisodeRandom& random) {
    EpisodeStart start(std::move(scene));
    const double width = start.sceneFile.width;
    const double height = start.sceneFile.height;
    World layout;
    Agent& agent = start.build(layout, std::make_unique<Controller>(Agent::inputCount,
                                                                    Agent::outputCount));
    std::vector<Shape> shapes;
    for (std::size_t i = firstFreeBody(layout); i < layout.bodies().size(); ++i)
        shapes.push_back(shapeOf(*layout.bodies()[i]));

    // Sized only after the layout is built, so that build applied no shifts to it. A body whose
    // attempts all fail keeps its zero shift.
    start.shifts.assign(shapes.size(), Vector2());
    for (std::size_t k = 0; k < shapes.size(); ++k) {
        for (int attempt = 0; attempt < shiftAttempts; ++attempt) {
            // One draw a statement: the order of a call's arguments is the
            // compiler's. y first, as these starts have always been drawn.
            const double dy = (random.uniform() * 2.0 - 1.0) * maxShift;
            const double dx = (random.uniform() * 2.0 - 1.0) * maxShift;
            const Vector2 shift(dx, dy);
            // The draws fill a square, and this keeps only the circle within it: dx = dy = 0.15
            // has length about 0.212 and is drawn again. A rejected draw still uses up one of the
            // attempts.
            if (shift.length() > maxShift) continue;
            const Shape candidate = moved(shapes[k], shift);
            bool fits = inside(candidate, width, height);
            // Bodies before k are tested where they were moved to, those after k where the scene
            // has them. The body itself is skipped, as its old place would otherwise block small
            // shifts.
            for (std::size_t j = 0; fits && j < shapes.size(); ++j)
                fits = j == k || clear(candidate, shapes[j]);
            if (fits) {
                shapes[k] = candidate;
                start.shifts[k] = shift;
                break;
            }
        }
    }

    const double half = agent.axisLength() * 0.5;
    const double radius = agent.leftDisc().radius;
    for (int attempt = 0; attempt < placementAttempts; ++attempt) {
        const double y = random.uniform() * height;
        const double x = random.uniform() * width;
        const Vector2 mid(x, y);
        const double heading = random.uniform() * fullTurn;
        const Vector2 axis(std::cos(heading) * half, std::sin(heading) * half);
        // The discs sit half an axis length either side of the midpoint, along the heading. Both
        // are tested against the bodies' final, shifted shapes.
        const Shape discs[2] = {{mid - axis, mid - axis, radius}, {mid + axis, mid + axis, radius}};
        bool fits = true;
        for (const Shape& d : discs) {
            fits = fits && inside(d, width, height);
            for (const Shape& s : shapes) fits = fits && clear(d, s);
        }
        // Only a pose that fits sets placeAgent; when every attempt fails, build leaves the agent
        // where the scene puts it.
        if (fits) {
            start.agentMidpoint = mid;
            start.agentAngle = heading;
            start.placeAgent = true;
            break;
        }
    }
    return start;
}

Agent& EpisodeStart::build(World& world, std::unique_ptr<Controller> controller) const {
    std::vector<std::unique_ptr<Controller>> controllers;
    controllers.push_back(std::move(controller));
    Agent& agent = *sceneFile.build(world, std::move(controllers)).front();
    const std::size_t first = firstFreeBody(world);
    for (std::size_t k = 0; k < shifts.size(); ++k) {
        Body& body = *world.bodies()[first + k];
        body.position += shifts[k];
        // Writing position directly leaves whatever the body derives from it out of date, so the
        // geometry is refreshed after each move.
        body.updateGeometry();
    }
    if (placeAgent) {
        agent.placeAt(agentMidpoint.x, agentMidpoint.y, agentAngle);
    } else {
        // A new agent's discs, and so its eyes, face angle 0 until the first
        // integration: an episode starts with them facing where it does.
        for (DiscBody* disc : {&agent.leftDisc(), &agent.rightDisc()}) disc->angle = agent.angle;
    }
    return agent;
}

}  // namespace orbilon
