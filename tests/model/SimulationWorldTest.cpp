/*
 * Checks the step counter, the status text built from it and the stored mouse position of a
 * SimulationWorld. The tests advance a subclass whose step does nothing but count, then pass a
 * recording painter to draw. What draw hands to showStatus can so be compared as plain text, with
 * no window.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <orbilon/draw/Painter.h>
#include <orbilon/model/SimulationWorld.h>

namespace orbilon {

namespace {

// Records status text; draws nothing.
class StatusPainter : public Painter {
public:
    StatusPainter() : Painter(0, 400, 100, 1, -1) {}
    void clear() override {}
    void drawCircle(float, float, float) override {}
    void drawLine(float, float, float, float) override {}
    void drawRectangle(float, float, float, float) override {}
    void drawCapsule(float, float, float, float, float) override {}
    void setBrushColour(Colour) override {}
    void setPenColour(Colour) override {}
    void drawArrow(float, float, float, float) override {}
    // Goes through the two-argument overload with field 0, so either call adds one entry to both
    // lists and texts[i] stays matched with fields[i].
    void showStatus(const std::string& text) override { showStatus(text, 0); }
    void showStatus(const std::string& text, int field) override {
        texts.push_back(text);
        fields.push_back(field);
    }
    void drawVector(const Vector2&, const Vector2&) override {}
    void drawTorque(const Vector2&, double, double) override {}
    std::vector<std::string> texts;
    std::vector<int> fields;
};

class CountingWorld : public SimulationWorld {
public:
    // Counting is the whole step here; setStepCount is made callable as well, so a test can start
    // near the limit without a long loop.
    void step() override { countStep(); }
    using SimulationWorld::setStepCount;
};

TEST(SimulationWorld, NewWorldShowsStepZero) {
    CountingWorld world;
    StatusPainter painter;
    EXPECT_EQ(world.timeStep(), 0.02);
    EXPECT_EQ(world.stepCount(), 0u);
    world.draw(painter);
    EXPECT_THAT(painter.texts, ::testing::ElementsAre("Step: 0"));
    EXPECT_THAT(painter.fields, ::testing::ElementsAre(0));
}

TEST(SimulationWorld, StatusFollowsSteps) {
    CountingWorld world;
    StatusPainter painter;
    for (int i = 0; i < 3; ++i) world.step();
    world.draw(painter);
    EXPECT_EQ(painter.texts.back(), "Step: 3");
}

TEST(SimulationWorld, CounterWrapsAndPrintsUnsigned) {
    CountingWorld world;
    StatusPainter painter;
    // This is 2^32 - 1: printed as a signed number it would read -1, and one more step wraps it to
    // 0.
    world.setStepCount(std::numeric_limits<std::uint32_t>::max());
    world.draw(painter);
    EXPECT_EQ(painter.texts.back(), "Step: 4294967295");
    world.step();
    EXPECT_EQ(world.stepCount(), 0u);
}

TEST(SimulationWorld, EveryButtonMovesTheMouseOnly) {
    CountingWorld world;
    world.leftButtonDown(1.5f, 2.5f);
    // Halves and quarters are exact in float, so these checks can ask for equality.
    EXPECT_EQ(world.mouseX(), 1.5f);
    EXPECT_EQ(world.mouseY(), 2.5f);
    world.rightButtonDown(3.0f, 1.0f);
    EXPECT_EQ(world.mouseX(), 3.0f);
    world.rightButtonUp(0.25f, 0.5f);
    EXPECT_EQ(world.mouseY(), 0.5f);
    world.leftButtonUp(4.0f, 3.0f);
    world.setMousePosition(5.0f, 0.0f);
    EXPECT_EQ(world.mouseX(), 5.0f);
    EXPECT_EQ(world.mouseY(), 0.0f);
    EXPECT_EQ(world.stepCount(), 0u);
}

}  // namespace

}  // namespace orbilon
