/*
 * Keeps a scene as plain numbers, a box with lists of agents, discs and capsules, and turns it
 * into text or into bodies of a World. Lines read from text go through the same add methods a
 * caller would use, so a placement is checked against the box before it is stored; the box
 * therefore has to exist first. build and write walk the lists kind by kind, so order matters only
 * among items of one kind.
 */
#include <orbilon/scenario/SceneFile.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <orbilon/draw/Colour.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/World.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/NumberText.h>
#include <orbilon/scenario/TextLines.h>

namespace orbilon {

namespace {

// 2^32 divided by the golden ratio, the usual odd step of a Weyl sequence.
constexpr std::uint32_t agentSeedStep = 2654435769u;

// Free discs and capsules have no sensor cells.
constexpr double freeDiscCellOffset = 0.0;
constexpr double freeSensorScale = 0.5;

std::string format(double value) { return formatNumber(value); }

// Called ahead of the other checks because NaN would slip through requireInside, where each
// comparison with it is false.
void requireFinite(std::initializer_list<double> values) {
    for (double v : values) {
        if (!std::isfinite(v)) throw std::invalid_argument("every number must be finite");
    }
}

void requirePositive(const char* what, double value) {
    if (!(value > 0.0)) {
        throw std::invalid_argument(std::string(what) + " must be positive, not " + format(value));
    }
}

}  // namespace

SceneFile::SceneFile(double width_, double height_) : width(width_), height(height_) {
    requireFinite({width, height});
    requirePositive("the box's width", width);
    requirePositive("the box's height", height);
}

// Touching a wall is allowed: in a box 6 wide a radius of 0.5 fits at x = 5.5, where the edge is
// exactly 6, but not at 5.6. Only the walls count, not other bodies.
void SceneFile::requireInside(const char* what, double radius, double x, double y) const {
    if (x - radius < 0.0 || x + radius > width || y - radius < 0.0 || y + radius > height) {
        throw std::invalid_argument(std::string(what) + " at (" + format(x) + ", " + format(y) +
                                    ") with radius " + format(radius) +
                                    " does not fit in the box " + format(width) + " x " +
                                    format(height));
    }
}

void SceneFile::addAgent(double x, double y, double angle) {
    requireFinite({x, y, angle});
    // Where the agent will put its discs.
    const double half = Agent::sceneAxisLength * 0.5;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    requireInside("the agent's left disc", Agent::sceneDiscRadius, x - c * half, y - s * half);
    requireInside("the agent's right disc", Agent::sceneDiscRadius, x + c * half, y + s * half);
    // Stored only after both tests, so a refused agent leaves the scene unchanged.
    agents.push_back({x, y, angle});
}

void SceneFile::addDisc(double radius, double x, double y) {
    requireFinite({radius, x, y});
    requirePositive("a disc's radius", radius);
    requireInside("the disc", radius, x, y);
    discs.push_back({radius, x, y});
}

void SceneFile::addCapsule(double halfLength, double radius, double x, double y, double angle) {
    requireFinite({halfLength, radius, x, y, angle});
    requirePositive("a capsule's half-length", halfLength);
    requirePositive("a capsule's radius", radius);
    // (u, v) leads from the centre to one end. A box is convex, so when both end discs fit, the
    // whole capsule does. With half-length 1 and radius 0.25 at x = 1.25 and angle 0, the lowest x
    // is 1.25 - 1 - 0.25 = 0, which just fits.
    const double u = halfLength * std::cos(angle);
    const double v = halfLength * std::sin(angle);
    requireInside("the capsule's end", radius, x + u, y + v);
    requireInside("the capsule's end", radius, x - u, y - v);
    capsules.push_back({halfLength, radius, x, y, angle});
}

SceneFile SceneFile::load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw FileFormatError(path, 0, std::string("cannot be opened: ") + std::strerror(errno));
    return read(in, path);
}

SceneFile SceneFile::read(std::istream& in, const std::string& fileName) {
    TextLines lines(in, fileName);
    // Null until the box line is read, which is how a second box line and an item that comes too
    // early are noticed.
    std::unique_ptr<SceneFile> scene;
    while (lines.next()) {
        const std::string item(lines.words()[0]);
        const auto number = [&lines](std::size_t i, const char* what) { return lines.number(i, what); };
        try {
            if (item == "box") {
                if (scene) lines.fail("a second 'box' line");
                lines.expectWords(3, "width height");
                scene = std::make_unique<SceneFile>(number(1, "the width"), number(2, "the height"));
                continue;
            }
            if (item != "agent" && item != "disc" && item != "capsule") {
                lines.fail("unknown item '" + item + "' (expected box, agent, disc or capsule)");
            }
            if (!scene) lines.fail("'" + item + "' before the 'box' line");
            if (item == "agent") {
                lines.expectWords(4, "x y angle");
                scene->addAgent(number(1, "x"), number(2, "y"), number(3, "the angle"));
            } else if (item == "disc") {
                lines.expectWords(4, "radius x y");
                scene->addDisc(number(1, "the radius"), number(2, "x"), number(3, "y"));
            } else {
                lines.expectWords(6, "half-length radius x y angle");
                scene->addCapsule(number(1, "the half-length"), number(2, "the radius"),
                                  number(3, "x"), number(4, "y"), number(5, "the angle"));
            }
        } catch (const FileFormatError&) {
            // FileFormatError is itself an invalid_argument and already names its line, so it must
            // pass through before the next handler would add the position again.
            throw;
        } catch (const std::invalid_argument& e) {
            // The add methods and the constructor know nothing of files; their messages gain the
            // file and line here.
            lines.fail(e.what());
        }
    }
    if (!scene) throw FileFormatError(fileName, 0, "has no 'box' line");
    return std::move(*scene);
}

// The box goes first because read refuses any other item before it.
void SceneFile::write(std::ostream& out) const {
    out << "box " << format(width) << ' ' << format(height) << '\n';
    for (const AgentPlacement& a : agents)
        out << "agent " << format(a.x) << ' ' << format(a.y) << ' ' << format(a.angle) << '\n';
    for (const DiscPlacement& d : discs)
        out << "disc " << format(d.radius) << ' ' << format(d.x) << ' ' << format(d.y) << '\n';
    for (const CapsulePlacement& c : capsules) {
        out << "capsule " << format(c.halfLength) << ' ' << format(c.radius) << ' ' << format(c.x)
            << ' ' << format(c.y) << ' ' << format(c.angle) << '\n';
    }
}

std::vector<Agent*> SceneFile::build(World& world,
                                     std::vector<std::unique_ptr<Controller>> controllers) const {
    const double midX = width * 0.5;
    const double midY = height * 0.5;
    // The borders go in first, so in an empty world they take 0 to 3 and the first agent gets 4,
    // matching OrbilonWorld::agentIndex. Each direction pair points into the box.
    world.addBody(std::make_unique<BorderBody>(0.0, midY, 1.0, 0.0, "left border"));
    world.addBody(std::make_unique<BorderBody>(width, midY, -1.0, 0.0, "right border"));
    world.addBody(std::make_unique<BorderBody>(midX, 0.0, 0.0, 1.0, "bottom border"));
    world.addBody(std::make_unique<BorderBody>(midX, height, 0.0, -1.0, "upper border"));

    std::vector<Agent*> built;
    built.reserve(agents.size());
    // Pads with null so that controllers[i] exists for each agent. The max keeps a longer list
    // from being cut; its extra controllers go unused.
    controllers.resize(std::max(controllers.size(), agents.size()));
    for (std::size_t i = 0; i < agents.size(); ++i) {
        const AgentPlacement& a = agents[i];
        // Ownership passes to the world; built holds plain pointers, usable only while the world
        // keeps the bodies.
        built.push_back(static_cast<Agent*>(world.addBody(
            std::make_unique<Agent>(a.x, a.y, a.angle, Agent::sceneAxisLength,
                                    Agent::sceneDiscRadius, std::move(controllers[i])))));
    }
    for (const DiscPlacement& d : discs) {
        world.addBody(std::make_unique<DiscBody>(d.radius, d.x, d.y, "", 0, freeDiscCellOffset,
                                                 freeSensorScale, blackColour, transparentColour));
    }
    int number = 0;
    for (const CapsulePlacement& c : capsules) {
        world.addBody(std::make_unique<CapsuleBody>(
            c.halfLength, c.radius, c.x, c.y, c.angle, "capsule " + std::to_string(++number), 0,
            0, freeSensorScale, blackColour, transparentColour));
    }
    return built;
}

// Unsigned arithmetic wraps, and as the step is odd, the sums for different indices differ: run
// seed 7 with index 2 gives 1013904249. Index 0 keeps the run seed. A sum of 0 becomes 1 because
// RandomWalkController takes seed 0 as a request for the clock.
std::uint32_t SceneFile::agentSeed(std::uint32_t runSeed, std::size_t index) {
    const std::uint32_t seed = runSeed + static_cast<std::uint32_t>(index) * agentSeedStep;
    return seed != 0 ? seed : 1;
}

}  // namespace orbilon
