#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/draw/Painter.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/EyeBody.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/Lesion.h>
#include <orbilon/scenario/RandomWalkController.h>
#include "support/RecordingController.h"
#include "support/StateBits.h"
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/model/World.h>

namespace orbilon {

namespace {

constexpr double dt = 0.02;
constexpr double discRadius = 0.1;

const std::vector<float> idle = {0, 0, 0, 0, 1};
const std::vector<float> forward = {1, 0, 1, 0, 1};
const std::vector<float> turnLeft = {1, 0, 0, 1, 1};

// A world holding one agent (and whatever a test adds), stepped like the
// program steps its scene.
struct AgentWorld {
    explicit AgentWorld(std::vector<float> outputs, double axis = 0.6, double angle = 0.0) {
        auto recording = std::make_unique<RecordingController>(std::move(outputs));
        controller = recording.get();
        agent = static_cast<Agent*>(world.addBody(
            std::make_unique<Agent>(2.5, 1.5, angle, axis, discRadius, std::move(recording))));
    }

    World world;
    Agent* agent = nullptr;
    RecordingController* controller = nullptr;
};

Agent makeAgent(std::vector<float> outputs, double axis = 0.6) {
    return Agent(2.5, 1.5, 0.0, axis, discRadius,
                 std::make_unique<RecordingController>(std::move(outputs)));
}

// Writes each call down as a line of text.
class RecordingPainter : public Painter {
public:
    RecordingPainter() : Painter(0.0f, 400.0f, 100.0f, 1, -1) {}
    void clear() override {}
    void drawCircle(float x, float y, float r) override { log("circle", x, y, r); }
    void drawLine(float x1, float y1, float x2, float y2) override {
        log("line", x1, y1, x2, y2);
    }
    void drawRectangle(float, float, float, float) override { calls.push_back("rectangle"); }
    void drawCapsule(float, float, float, float, float) override { calls.push_back("capsule"); }
    void setBrushColour(Colour c) override { colour("brush", c); }
    void setPenColour(Colour c) override { colour("pen", c); }
    void drawArrow(float, float, float, float) override { calls.push_back("arrow"); }
    void showStatus(const std::string&) override {}
    void showStatus(const std::string&, int) override {}
    void drawVector(const Vector2& o, const Vector2& v) override { log("vector", o.x, o.y, v.x, v.y); }
    void drawTorque(const Vector2&, double, double) override { calls.push_back("torque"); }

    std::vector<std::string> calls;

private:
    template <typename... T>
    void log(const char* what, T... values) {
        std::string line = what;
        for (double v : {static_cast<double>(values)...}) line += " " + std::to_string(v);
        calls.push_back(line);
    }
    void colour(const char* what, Colour c) {
        log(what, c.red, c.green, c.blue, c.transparent ? 1 : 0);
    }
};

int nonZeroCount(const std::vector<float>& v, int from, int count) {
    int n = 0;
    for (int i = from; i < from + count; ++i) n += v[static_cast<std::size_t>(i)] != 0.0f;
    return n;
}

}  // namespace

TEST(AgentTest, BuildsTwoDiscsWithEyesOnTheAxis) {
    Agent agent(2.5, 1.5, 0.0, 0.6, discRadius, nullptr);
    EXPECT_EQ(agent.name, "Orbilon");
    EXPECT_EQ(agent.sensorCount, 0);
    EXPECT_EQ(agent.boxMin(), Vector2(-1e7, -1e7));
    EXPECT_EQ(agent.boxMax(), Vector2(1e7, 1e7));
    EXPECT_EQ(Agent::springStiffness, 3.1249999999999996);

    EXPECT_EQ(agent.leftDisc().name, "left body");
    EXPECT_EQ(agent.rightDisc().name, "right body");
    EXPECT_EQ(agent.leftDisc().position, Vector2(2.2, 1.5));
    EXPECT_EQ(agent.rightDisc().position, Vector2(2.8, 1.5));
    EXPECT_EQ(agent.leftDisc().sensorCount, 8);
    EXPECT_EQ(agent.leftDisc().cellOffset, 2.748893571891069);
    EXPECT_EQ(agent.rightDisc().cellOffset, 0.39269908169872414);
    EXPECT_EQ(agent.leftEye().parent(), &agent.leftDisc());
    EXPECT_EQ(agent.rightEye().parent(), &agent.rightDisc());
    EXPECT_EQ(agent.rightEye().sensorCount, 7);
    EXPECT_EQ(agent.restLength(), 0.8);
    EXPECT_EQ(agent.lengthCommand(), 1.0);

    // A null controller is replaced by a random walk whose outputs start in [0, 1].
    auto* walk = dynamic_cast<RandomWalkController*>(&agent.decisionMaker());
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->inputs.size(), 35u);
    for (float v : walk->outputs) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(AgentTest, FirstStepSpringPushesTheDiscsApartWithNoDrive) {
    AgentWorld scene(idle);
    Agent& agent = *scene.agent;
    const double mass = agent.leftDisc().mass();
    scene.world.step();

    const double t = (0.6 - 0.8) * 3.1249999999999996;
    EXPECT_NEAR(t, -0.625, 1e-15);
    EXPECT_EQ(agent.leftDisc().velocity.x, t / mass);
    EXPECT_EQ(agent.rightDisc().velocity.x, -t / mass);
    EXPECT_EQ(agent.leftDisc().velocity.y, 0.0);
    EXPECT_EQ(agent.motorForce(0), Vector2(0.0, 0.0));
    EXPECT_LT(agent.leftDisc().position.x, 2.2);
    EXPECT_GT(agent.rightDisc().position.x, 2.8);
    EXPECT_GT(agent.axisLength(), 0.6);
    EXPECT_EQ(agent.angle, 0.0);
}

TEST(AgentTest, EqualForwardDrivesMoveStraightAheadAndOppositeDrivesTurnLeft) {
    struct Case {
        const char* name;
        std::vector<float> outputs;
        double leftDrive, rightDrive;
    };
    for (const Case& c : {Case{"forward", forward, 0.5, 0.5}, Case{"turn", turnLeft, -0.5, 0.5}}) {
        SCOPED_TRACE(c.name);
        // At rest length the spring is silent: only the drives act.
        AgentWorld scene(c.outputs, 0.8);
        Agent& agent = *scene.agent;
        scene.world.step();
        EXPECT_EQ(agent.driveForce(0), c.leftDrive);
        EXPECT_EQ(agent.driveForce(1), c.rightDrive);
        const Vector2 start = agent.position;
        scene.world.step();

        const double speed = 0.5 / agent.leftDisc().mass();
        EXPECT_EQ(agent.motorForce(0), Vector2(-0.0, c.leftDrive));
        EXPECT_EQ(agent.motorForce(1), Vector2(-0.0, c.rightDrive));
        EXPECT_DOUBLE_EQ(agent.rightDisc().position.y, 1.5 + speed * dt);
        if (c.leftDrive > 0) {
            EXPECT_DOUBLE_EQ(agent.position.y, start.y + speed * dt);
            EXPECT_NEAR(agent.position.x, start.x, 1e-12);
            EXPECT_EQ(agent.angle, 0.0);
        } else {
            EXPECT_DOUBLE_EQ(agent.leftDisc().position.y, 1.5 - speed * dt);
            EXPECT_NEAR(agent.position.y, start.y, 1e-15);
            EXPECT_NEAR(agent.angle, std::atan2(2 * speed * dt, 0.8), 1e-12);
            EXPECT_EQ(agent.leftDisc().angle, agent.angle);
            EXPECT_EQ(agent.rightDisc().angle, agent.angle);
        }
    }
}

TEST(AgentTest, KeepsTurningCounterClockwiseAroundItsMidpoint) {
    AgentWorld scene(turnLeft, 0.8);
    Agent& agent = *scene.agent;
    double previous = agent.angle;
    for (int i = 0; i < 40; ++i) {
        scene.world.step();
        if (i > 0) {
            EXPECT_GT(agent.angle, previous);
        }
        previous = agent.angle;
    }
    EXPECT_NEAR(agent.position.x, 2.5, 1e-3);
    EXPECT_NEAR(agent.position.y, 1.5, 1e-3);
}

TEST(AgentTest, ForwardPushIsSplitIntoTwoNonNegativeInputs) {
    Agent agent = makeAgent(idle);
    auto& controller = static_cast<RecordingController&>(agent.decisionMaker());
    const double mass = agent.leftDisc().mass();
    struct Case {
        double push;
        float forwardInput, backwardInput;
    };
    for (const Case& c : {Case{1.6, 1.0f, 0.0f}, Case{0.8, 0.8f, 0.0f}, Case{-0.3, 0.0f, 0.3f},
                          Case{0.0, 0.0f, 0.0f}}) {
        SCOPED_TRACE(c.push);
        // Forward is +y at angle 0; the right disc gets the push, the left its opposite.
        agent.rightDisc().velocity = Vector2(0.0, c.push * 0.5 / mass);
        agent.leftDisc().velocity = Vector2(0.0, -c.push * 0.5 / mass);
        agent.control();
        const std::vector<float>& in = controller.lastInputs();
        EXPECT_FLOAT_EQ(in[31], c.forwardInput);
        EXPECT_FLOAT_EQ(in[32], c.backwardInput);
        EXPECT_FLOAT_EQ(in[33], c.backwardInput);
        EXPECT_FLOAT_EQ(in[34], c.forwardInput);
    }
}

TEST(AgentTest, AxisInputIsTheAxisOverTheFullRestLength) {
    for (double axis : {0.8, 0.4}) {
        Agent agent = makeAgent(idle, axis);
        agent.control();
        EXPECT_EQ(static_cast<RecordingController&>(agent.decisionMaker()).lastInputs()[30],
                  static_cast<float>(axis / 0.8));
    }
}

TEST(AgentTest, OutputsBecomeDrivesAndRestLengthForTheNextStep) {
    // Five distinct values, so that no output can stand in for another.
    Agent agent = makeAgent({0.75f, 0.25f, 0.125f, 0.5f, 0.625f});
    agent.control();
    EXPECT_EQ(agent.driveCommand(1), 0.5);
    EXPECT_EQ(agent.driveCommand(0), -0.375);
    EXPECT_EQ(agent.driveForce(1), 0.25);
    EXPECT_EQ(agent.driveForce(0), -0.1875);
    EXPECT_EQ(agent.lengthCommand(), 0.625);
    EXPECT_EQ(agent.restLength(), 0.5);
}

TEST(AgentTest, PoseFollowsTheDiscsAndWrapsNegativeAnglesOnce) {
    Agent agent = makeAgent(idle);
    agent.leftDisc().position = Vector2(1.0, 2.0);
    agent.rightDisc().position = Vector2(1.0, 1.5);
    agent.integrate(dt);
    EXPECT_EQ(agent.angle, 4.71238898038469);  // 3π/2: atan2 gave -π/2
    EXPECT_EQ(agent.axisLength(), 0.5);
    EXPECT_EQ(agent.position, Vector2(1.0, 1.75));
    EXPECT_EQ(agent.sinAngle(), std::sin(4.71238898038469));
    EXPECT_EQ(agent.leftDisc().angle, agent.angle);
    EXPECT_EQ(agent.rightDisc().angle, agent.angle);
}

TEST(AgentTest, PickReturnsTheDiscUnderThePoint) {
    Agent agent = makeAgent(idle);
    const Body* picked = nullptr;
    Vector2 offset;
    EXPECT_TRUE(agent.pick(Vector2(2.85, 1.5), offset, picked));
    EXPECT_EQ(picked, &agent.rightDisc());
    EXPECT_NEAR(offset.x, 0.05, 1e-12);
    EXPECT_TRUE(agent.pick(Vector2(2.2, 1.45), offset, picked));
    EXPECT_EQ(picked, &agent.leftDisc());

    picked = nullptr;
    EXPECT_FALSE(agent.pick(Vector2(2.5, 1.5), offset, picked));  // between the discs
    EXPECT_EQ(picked, nullptr);
}

TEST(AgentTest, TouchOnAKnownSideLightsThatDiscsTouchCell) {
    struct Case {
        const char* name;
        double discX;     // a free disc just beyond one of the agent's discs
        int litInput;     // right cells are inputs 14-21, left cells 22-29
    };
    // The spring pushes the discs outwards into the neighbour. Straight to the
    // right of the right disc is its cell 7; straight to the left of the left
    // disc is its cell 0.
    for (const Case& c : {Case{"right", 2.8 + 0.2 + 0.001, 14 + 7},
                          Case{"left", 2.2 - 0.2 - 0.001, 22 + 0}}) {
        SCOPED_TRACE(c.name);
        AgentWorld scene(idle);
        scene.world.addBody(std::make_unique<DiscBody>(0.1, c.discX, 1.5, "", 0, 0.0, 0.5, blackColour,
                                         transparentColour));
        scene.world.step();
        const std::vector<float>& in = scene.controller->lastInputs();
        EXPECT_GT(in[static_cast<std::size_t>(c.litInput)], 0.0f);
        EXPECT_EQ(nonZeroCount(in, 14, 16), 1);

        // The next step starts by clearing every cell and point of both halves.
        scene.agent->clearContacts();
        for (DiscBody* d : {&scene.agent->leftDisc(), &scene.agent->rightDisc()}) {
            EXPECT_FALSE(d->hasContactPoints());
            for (double cell : d->sensors()) EXPECT_EQ(cell, 0.0);
        }
    }
}

TEST(AgentTest, DiscAheadLightsTheEyesAndWallsAreNotSeen) {
    AgentWorld scene(idle, 0.6);
    // Straight ahead of the right disc, 1 unit away, subtending ±5°.
    const double radius = std::sin(5.0 * 0.017453292519943295);
    scene.world.addBody(std::make_unique<BorderBody>(3.0, 0.0, 0.0, 1.0, "bottom border"));
    scene.world.addBody(std::make_unique<DiscBody>(radius, 2.8, 2.5, "", 0, 0.0, 0.5, blackColour, transparentColour));
    scene.world.step();
    const std::vector<float>& in = scene.controller->lastInputs();
    // Right eye: inputs 0-6, the disc in the middle cell.
    EXPECT_NEAR(in[3], 10.0 / 15.0, 1e-6);
    EXPECT_EQ(nonZeroCount(in, 0, 7), 1);
    // Left eye: inputs 7-13; from 0.6 to the left the disc is about 31° to
    // the right of ahead, inside its cell 1.
    EXPECT_GT(in[7 + 1], 0.0f);
    EXPECT_EQ(nonZeroCount(in, 7, 7), 1);
    EXPECT_EQ(nonZeroCount(in, 14, 16), 0);
}

TEST(AgentTest, InternalCollisionKeepsTheHalvesApart) {
    // Rest length 0 pulls the discs together until they touch.
    AgentWorld scene({0, 0, 0, 0, 0});
    for (int i = 0; i < 200; ++i) scene.world.step();
    EXPECT_GT(scene.agent->axisLength(), 2 * discRadius - 0.01);
    EXPECT_LT(scene.agent->axisLength(), 2 * discRadius + 0.01);
}

TEST(AgentTest, DrawsEyesDiscsDrivesThenTheAxis) {
    Agent agent = makeAgent(idle);
    // Left half forward at half force, right half backward at full force.
    const float outputs[Agent::outputCount] = {0.0f, 1.0f, 0.5f, 0.0f, 1.0f};
    agent.act(outputs);
    agent.computeFreeVelocity();
    ASSERT_EQ(agent.motorForce(0).y, 0.25);
    ASSERT_EQ(agent.motorForce(1).y, -0.5);
    RecordingPainter painter;
    agent.draw(painter);

    RecordingPainter expected;
    expected.setBrushColour(Colour("gray"));
    for (int i = 0; i < 2; ++i) {
        Body& eye = i == 0 ? static_cast<Body&>(agent.leftEye()) : agent.rightEye();
        Body& disc = i == 0 ? static_cast<Body&>(agent.leftDisc()) : agent.rightDisc();
        eye.draw(expected);
        disc.draw(expected);
        expected.drawVector(disc.position, agent.motorForce(i));
    }
    expected.setBrushColour(transparentColour);
    expected.setPenColour(Colour("green"));
    expected.drawLine(2.2f, 1.5f, 2.8f, 1.5f);
    expected.setPenColour(blackColour);
    EXPECT_EQ(painter.calls, expected.calls);
    // Each eye draws 7 rays and 8 cell borders, each disc a circle.
    EXPECT_EQ(painter.calls.size(), 1u + 2 * (2 + 7 + 8 + 3 + 1) + 4);
}

// The agent's shortcuts past the disc pair tests: whatever they rule out of
// reach, the pair test finds no contact for, right up to the tolerance and
// far from the origin, where the centres' difference is coarse.
TEST(AgentTest, DiscsRuledOutOfReachMakeNoContact) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int ruledOut = 0;
    for (int i = 0; i < 20000; ++i) {
        const double r1 = 0.01 + unit(random);
        const double r2 = i % 3 == 0 ? r1 : 0.01 + unit(random);
        const double origin = i % 4 == 0 ? 1e6 * unit(random) : 3 * unit(random);
        // The pair test's boundary and the shortcut's, a few rounding steps
        // either side of each.
        const double sum = r1 + r2 + contactTolerance;
        const double boundary = (i % 2 == 0 ? sum : sum * (1.0 + 1.0e-9)) *
                                (1.0 + (unit(random) - 0.5) * 1.0e-14);
        const double direction = i % 5 == 0 ? 2 * 3.141592653589793 * unit(random)
                                            : 3.141592653589793 / 2 * std::floor(4 * unit(random));
        const DiscBody a(r1, origin, origin, "", 0, 0.0, 0.5, blackColour, transparentColour);
        DiscBody b(r2, origin + boundary * std::cos(direction),
                   origin + boundary * std::sin(direction), "", 0, 0.0, 0.5, blackColour,
                   transparentColour);
        if (!Agent::outOfReach(a, b)) continue;
        ++ruledOut;
        ASSERT_FALSE(b.collideWithDisc(const_cast<DiscBody&>(a), nullptr))
            << "radii " << r1 << ", " << r2 << " at " << boundary;
    }
    EXPECT_GT(ruledOut, 1000);  // the shortcut was put to the test near its edge
}

TEST(AgentTest, WallsRuledOutOfReachMakeNoContact) {
    std::mt19937 random(4);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int ruledOut = 0;
    for (int i = 0; i < 20000; ++i) {
        const double radius = 0.01 + unit(random);
        const double origin = i % 4 == 0 ? 1e6 * unit(random) : 3 * unit(random);
        const double sum = radius + contactTolerance;
        const double boundary = (i % 2 == 0 ? sum : sum * (1.0 + 1.0e-9)) *
                                (1.0 + (unit(random) - 0.5) * 1.0e-14);
        const double direction = i % 5 == 0 ? 2 * 3.141592653589793 * unit(random)
                                            : 3.141592653589793 / 2 * std::floor(4 * unit(random));
        const Vector2 n(std::cos(direction), std::sin(direction));
        BorderBody wall(origin, origin, n.x, n.y, "wall");
        DiscBody disc(radius, origin + boundary * n.x, origin + boundary * n.y, "", 0, 0.0, 0.5,
                      blackColour, transparentColour);
        if (!Agent::outOfReach(wall, disc)) continue;
        ++ruledOut;
        ASSERT_FALSE(disc.collideWithBorder(wall, nullptr)) << "radius " << radius << " at " << boundary;
    }
    EXPECT_GT(ruledOut, 1000);
}

// However a pair reaches the agent (from either side, for each kind of
// body), the contacts, their order and what the eyes see are those of its
// discs and eyes handed the pair one after the other.
TEST(AgentTest, PairsMeetTheDiscsAndEyesAsIfHandedToEachInTurn) {
    std::mt19937 random(8);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Agent agent = makeAgent(idle);
    Agent parts = makeAgent(idle);
    agent.placeAt(2.0, 1.0, 0.7);
    parts.placeAt(2.0, 1.0, 0.7);
    std::vector<std::unique_ptr<Body>> others;
    for (int i = 0; i < 300; ++i) {
        // Around the right disc, many within touching distance.
        const Vector2 c = agent.rightDisc().position;
        const double distance = i % 2 == 0 ? 0.2 + 0.01 * (unit(random) - 0.5) : 3 * unit(random);
        const double direction = 2 * 3.141592653589793 * unit(random);
        const double x = c.x + distance * std::cos(direction);
        const double y = c.y + distance * std::sin(direction);
        if (i % 10 == 3) {
            others.push_back(std::make_unique<CapsuleBody>(0.3, 0.05, x, y, 6 * unit(random), "", 0,
                                                           0, 0.5, blackColour, whiteColour));
        } else if (i % 10 == 7) {
            // Facing the disc, about the contact tolerance beyond its rim.
            const double gap = 0.1 + contactTolerance * (1.0 + (unit(random) - 0.5) * 1e-8);
            others.push_back(std::make_unique<BorderBody>(c.x + gap * std::cos(direction),
                                                          c.y + gap * std::sin(direction),
                                                          -std::cos(direction),
                                                          -std::sin(direction), "border"));
        } else {
            others.push_back(std::make_unique<DiscBody>(0.1, x, y, "", 0, 0.0, 0.5, blackColour,
                                                        transparentColour));
        }
    }
    ContactList viaAgent;
    ContactList viaParts;
    for (std::size_t i = 0; i < others.size(); ++i) {
        Body& other = *others[i];
        const bool agentFirst = i % 3 != 0;
        const bool touched = agentFirst ? agent.collide(other, &viaAgent)
                                        : other.collide(agent, &viaAgent);
        bool partsTouched = false;
        for (int k = 0; k < 2; ++k) {
            Body& disc = k == 0 ? static_cast<Body&>(parts.leftDisc()) : parts.rightDisc();
            Body& eye = k == 0 ? static_cast<Body&>(parts.leftEye()) : parts.rightEye();
            if (disc.collide(other, &viaParts)) partsTouched = true;
            eye.collide(other, &viaParts);
        }
        ASSERT_EQ(touched, partsTouched) << "body " << i;
        ASSERT_EQ(viaAgent.size(), viaParts.size()) << "body " << i;
        ASSERT_EQ(agent.leftEye().sensors(), parts.leftEye().sensors()) << "body " << i;
        ASSERT_EQ(agent.rightEye().sensors(), parts.rightEye().sensors()) << "body " << i;
    }
    ASSERT_GT(viaAgent.size(), 10u);
    // The same points in the same order: the agent's discs stand for the
    // other agent's, everything else is the same body.
    const auto same = [&](const Body* a, const Body* p) {
        if (a == &agent.leftDisc()) return p == &parts.leftDisc();
        if (a == &agent.rightDisc()) return p == &parts.rightDisc();
        return a == p;
    };
    for (std::size_t i = 0; i < viaAgent.size(); ++i) {
        const ContactPair& a = viaAgent[i];
        const ContactPair& p = viaParts[i];
        EXPECT_EQ(a.overlap, p.overlap) << "pair " << i;
        EXPECT_EQ(a.twoSided, p.twoSided) << "pair " << i;
        for (const auto& [pa, pp] : {std::pair(&a.first, &p.first), std::pair(&a.second, &p.second)}) {
            EXPECT_TRUE(same(pa->owner, pp->owner)) << "pair " << i;
            EXPECT_EQ(pa->arm, pp->arm) << "pair " << i;
            EXPECT_EQ(pa->normal, pp->normal) << "pair " << i;
            EXPECT_EQ(pa->cell, pp->cell) << "pair " << i;
        }
    }
}

// A body of a kind the agent has no pair test for is met part by part: of
// two agents, a disc of one touches a disc of the other, each eye sees what
// lies in its field, and the hand-over between them ends.
TEST(AgentTest, TwoAgentsMeetPartByPart) {
    Agent a = makeAgent(idle);
    Agent b = makeAgent(idle);
    a.placeAt(2.0, 1.0, 0.0);
    // b's left disc touches a's right one, ahead of it and 30 degrees to the right.
    const double sixty = 3.141592653589793 / 3;
    const Vector2 touching(2.3 + 2 * discRadius * std::cos(sixty),
                           1.0 + 2 * discRadius * std::sin(sixty));
    b.placeAt(touching.x + 0.3, touching.y, 0.0);
    ContactList list;
    EXPECT_TRUE(a.collide(b, &list));
    ASSERT_EQ(list.size(), 1u);
    const Body* owners[] = {list[0].first.owner, list[0].second.owner};
    EXPECT_THAT(owners, testing::UnorderedElementsAre(&a.rightDisc(), &b.leftDisc()));
    // Everyone looks along +y: only a's right eye has b's discs in its field.
    EXPECT_THAT(a.rightEye().sensors(), testing::Contains(testing::Gt(0.0)));
    for (EyeBody* eye : {&a.leftEye(), &b.leftEye(), &b.rightEye()})
        EXPECT_THAT(eye->sensors(), testing::Each(0.0));
}

TEST(AgentTest, ALesionChangesWhatTheControllerReceivesNotWhatTheAgentSensed) {
    AgentWorld scene(idle, 0.6);
    Lesion lesion;
    for (int j : Lesion::parseInputs("eyes,axis")) lesion.holdInput(j);
    scene.controller->setLesion(lesion);
    // Straight ahead of the right disc, seen by both eyes.
    scene.world.addBody(std::make_unique<DiscBody>(0.1, 2.8, 2.5, "", 0, 0.0, 0.5, blackColour, transparentColour));
    scene.world.step();
    const float* sensed = scene.agent->sensed();
    const std::vector<float>& received = scene.agent->inputs();
    EXPECT_GT(sensed[3], 0.0f);
    EXPECT_EQ(sensed[30], 0.75f);
    for (int j = 0; j < Agent::inputCount; ++j) {
        const auto k = static_cast<std::size_t>(j);
        EXPECT_EQ(received[k], lesion.holds(j) ? 0.0f : sensed[j]) << j;
    }
    EXPECT_EQ(scene.controller->lastInputs(), received);
}

// The mirror maps against the bodies themselves: in a world mirrored about
// the agent's axis, driven by mirrored outputs, each input reads what its
// mirror reads in the first world.
TEST(AgentTest, AMirroredWorldSensesTheMirroredInputs) {
    const std::vector<float> outputs = {0.75f, 0.25f, 0.125f, 0.5f, 0.625f};
    std::vector<float> mirroredOutputs(5);
    for (int o = 0; o < 5; ++o)
        mirroredOutputs[static_cast<std::size_t>(Agent::mirroredOutput(o))] = outputs[static_cast<std::size_t>(o)];
    AgentWorld scene(outputs);
    AgentWorld mirror(mirroredOutputs);
    // Mirrored about x = 2.5: one disc ahead on the right, one touching each
    // of the agent's discs, off their middles by different amounts.
    const Vector2 places[] = {{2.9, 2.3}, {3.001, 1.55}, {1.999, 1.42}};
    for (const Vector2& p : places) {
        scene.world.addBody(std::make_unique<DiscBody>(0.1, p.x, p.y, "", 0, 0.0, 0.5, blackColour, transparentColour));
        mirror.world.addBody(
            std::make_unique<DiscBody>(0.1, 5.0 - p.x, p.y, "", 0, 0.0, 0.5, blackColour, transparentColour));
    }
    std::vector<float> largest(Agent::inputCount, 0.0f);
    for (int step = 0; step < 40; ++step) {
        scene.world.step();
        mirror.world.step();
        for (int j = 0; j < Agent::inputCount; ++j) {
            const float value = scene.agent->sensed()[j];
            ASSERT_NEAR(value, mirror.agent->sensed()[Agent::mirroredInput(j)], 1e-4) << "input " << j << ", step " << step;
            largest[static_cast<std::size_t>(j)] = std::max(largest[static_cast<std::size_t>(j)], value);
        }
        ASSERT_NEAR(scene.agent->position.x, 5.0 - mirror.agent->position.x, 1e-9);
        ASSERT_NEAR(scene.agent->position.y, mirror.agent->position.y, 1e-9);
    }
    // Every group of inputs took part.
    for (const char* group : {"right-eye", "left-eye", "right-touch", "left-touch", "axis", "push"}) {
        float most = 0.0f;
        for (int j : Lesion::inputsNamed(group)) most = std::max(most, largest[static_cast<std::size_t>(j)]);
        EXPECT_GT(most, 0.0f) << group;
    }
}

namespace {
// The same walk, but asking for its inputs in every step as a network does.
class ReadingWalk : public RandomWalkController {
public:
    using RandomWalkController::RandomWalkController;
    bool readsInputs() const override { return true; }
};
}  // namespace

// The random walk reads no inputs, so its agent works them out only when
// asked. Whatever happens between a step and the asking (a lesion changed
// through a controller pointer taken before, the agent moved, steps nobody
// looked at, a state restored), the agent must answer what an agent that
// sensed in the step itself sensed, bit for bit.
TEST(AgentTest, SensedValuesWorkedOutWhenAskedAreThoseOfTheStep) {
    OrbilonWorld waiting(std::make_unique<RandomWalkController>(Agent::inputCount, Agent::outputCount, 7));
    OrbilonWorld reading(std::make_unique<ReadingWalk>(Agent::inputCount, Agent::outputCount, 7));
    Controller& waitingWalk = waiting.agent().decisionMaker();
    Controller& readingWalk = reading.agent().decisionMaker();
    Lesion eyes;
    for (int j : Lesion::parseInputs("right-eye,push")) eyes.holdInput(j);
    StateBuffer saved;
    const auto same = [&](int step) {
        const Agent& a = waiting.agent();
        const Agent& b = reading.agent();
        ASSERT_EQ(std::vector<float>(a.sensed(), a.sensed() + Agent::inputCount),
                  std::vector<float>(b.sensed(), b.sensed() + Agent::inputCount)) << "step " << step;
        ASSERT_EQ(a.inputs(), b.inputs()) << "step " << step;
    };
    std::vector<float> largest(Agent::inputCount, 0.0f);
    for (int step = 1; step <= 3000; ++step) {
        waiting.step();
        reading.step();
        if (step % 500 == 100) {
            // Between the step and the asking, through pointers taken before.
            waitingWalk.setLesion(step % 1000 == 100 ? eyes : Lesion());
            readingWalk.setLesion(step % 1000 == 100 ? eyes : Lesion());
        }
        if (step % 700 == 350) {
            waiting.agent().placeAt(3.0, 2.0, 0.25 * step);
            reading.agent().placeAt(3.0, 2.0, 0.25 * step);
        }
        if (step == 1200) waiting.saveState(saved);
        if (step == 1400) {
            saved.rewind();
            ASSERT_TRUE(waiting.restoreState(saved));
            saved.rewind();
            ASSERT_TRUE(reading.restoreState(saved));
        }
        if (step % 3 == 0) continue;  // nobody asks
        same(step);
        for (int j = 0; j < Agent::inputCount; ++j)
            largest[static_cast<std::size_t>(j)] = std::max(largest[static_cast<std::size_t>(j)], waiting.agent().sensed()[j]);
    }
    EXPECT_EQ(stateBits(waiting), stateBits(reading));
    // Eyes, touch, axis and pushes all took part.
    for (const char* group : {"right-eye", "left-eye", "right-touch", "left-touch", "axis", "push"}) {
        float most = 0.0f;
        for (int j : Lesion::inputsNamed(group)) most = std::max(most, largest[static_cast<std::size_t>(j)]);
        EXPECT_GT(most, 0.0f) << group;
    }
}

}  // namespace orbilon
