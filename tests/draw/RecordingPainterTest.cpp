/*
 * Checks that a RecordingPainter can replay, restart and compare the calls drawn into it.
 * LogPainter turns each call into a string, so a test draws the same sequence once directly and
 * once through a record, then compares the two logs. drawEverything supplies that sequence, and
 * drawVariant adds a pen and one final shape that a test can alter. The comparison test uses
 * sameAs on the records themselves and needs no log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <orbilon/draw/RecordingPainter.h>
#include "support/AllocationCounter.h"

namespace orbilon {

namespace {

// Writes every call with its arguments in full (hexadecimal floating point).
class LogPainter : public Painter {
public:
    LogPainter() : Painter(0.0f, 400.0f, 100.0f, 1, -1) {}

    void clear() override { add("clear"); }
    void drawCircle(float x, float y, float r) override { add("circle", {x, y, r}); }
    void drawLine(float a, float b, float c, float d) override { add("line", {a, b, c, d}); }
    void drawRectangle(float a, float b, float c, float d) override { add("rect", {a, b, c, d}); }
    void drawCapsule(float a, float b, float c, float d, float e) override {
        add("capsule", {a, b, c, d, e});
    }
    void setBrushColour(Colour c) override { add("brush", colour(c)); }
    void setPenColour(Colour c) override { add("pen", colour(c)); }
    void drawArrow(float a, float b, float c, float d) override { add("arrow", {a, b, c, d}); }
    void showStatus(const std::string& text) override { add("status " + text); }
    void showStatus(const std::string& text, int field) override {
        add("status " + text + " in", {static_cast<double>(field)});
    }
    void drawVector(const Vector2& o, const Vector2& v) override { add("vector", {o.x, o.y, v.x, v.y}); }
    void drawTorque(const Vector2& c, double a, double t) override { add("torque", {c.x, c.y, a, t}); }

    std::vector<std::string> calls;

private:
    // The flag becomes a fourth number, so transparent black and opaque black leave different log
    // entries.
    static std::vector<double> colour(Colour c) {
        return {static_cast<double>(c.red), static_cast<double>(c.green), static_cast<double>(c.blue),
                c.transparent ? 1.0 : 0.0};
    }
    // Hexadecimal output is exact, and a float widened to double loses nothing. As text, -0
    // differs from 0 and a NaN equals another NaN, neither of which holds when the numbers are
    // compared with ==.
    void add(const std::string& name, const std::vector<double>& values = {}) {
        std::string call = name;
        // The longest finite IEEE double in this format, such as -0x1.fffffffffffffp+1023, takes
        // 24 characters, so 40 leaves room for the space and the terminator.
        char number[40];
        for (double value : values) {
            std::snprintf(number, sizeof number, " %a", value);
            call += number;
        }
        calls.push_back(call);
    }
};

// One call of every kind, with values that a careless copy would change.
void drawEverything(Painter& p, const std::string& status) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.clear();
    p.setPenColour(Colour(1, 2, 3, false));
    p.setBrushColour(transparentColour);
    // The sign of -0.0f and the tiny 1e-30f would vanish if the record rounded values or stored
    // them in fixed point.
    p.drawCircle(0.1f, -0.0f, 1e-30f);
    p.drawLine(3.4e38f, -3.4e38f, nan, 0.3f);
    p.drawRectangle(1.0f / 3.0f, 2.0f, 0.7f, 1e20f);
    p.drawCapsule(3.0f, 2.2f, 0.3f, 0.1f, 0.17453292f);
    p.drawArrow(0.5f, 0.25f, -0.125f, 7.0f);
    p.showStatus(status);
    p.showStatus("second", 2);
    // These need the full double: 1e300 overflows a float, and 0.30000000000000004 is a neighbour
    // of 0.3 that a float cannot tell apart. The last argument of drawTorque is the smallest
    // negative subnormal, which a float would turn into -0.
    p.drawVector(Vector2(0.1, 1e300), Vector2(-0.0, 0.30000000000000004));
    p.drawTorque(Vector2(2.5, 1.5), 0.1, -4.9e-324);
}

TEST(RecordingPainter, ReplaysEveryCallWithTheSameArgumentsInOrder) {
    LogPainter direct;
    drawEverything(direct, "Step: 7");

    RecordingPainter record;
    drawEverything(record, "Step: 7");
    LogPainter replayed;
    record.replay(replayed);
    EXPECT_EQ(replayed.calls, direct.calls);

    // Replaying twice gives the same again: the record is not used up.
    LogPainter again;
    record.replay(again);
    EXPECT_EQ(again.calls, direct.calls);
}

TEST(RecordingPainter, RestartForgetsTheOldCallsAndReusesItsStorage) {
    RecordingPainter record;
    // This status is as long as the one drawn after the restart, so storage grown here is large
    // enough for the second round.
    drawEverything(record, "Step: 1000000");
    record.restart();
    EXPECT_TRUE(record.empty());

    // The count also covers the temporary std::string built from each literal. The texts are short
    // enough for the small-string buffer of the common standard libraries; a much longer one would
    // allocate by itself and fail the test.
    const auto before = AllocationCounter::allocations();
    drawEverything(record, "Step: 1000001");
    EXPECT_EQ(AllocationCounter::allocations(), before);

    LogPainter direct;
    drawEverything(direct, "Step: 1000001");
    LogPainter replayed;
    record.replay(replayed);
    EXPECT_EQ(replayed.calls, direct.calls);
}

// Everything above, then one line or arrow in a given pen.
void drawVariant(Painter& p, const char* status, Colour pen, float last, bool arrow) {
    drawEverything(p, status);
    // drawEverything sets its own fixed pen, so a different colour passed in changes just this one
    // call in the record.
    p.setPenColour(pen);
    if (arrow) {
        p.drawArrow(1.0f, 2.0f, 3.0f, last);
    } else {
        p.drawLine(1.0f, 2.0f, 3.0f, last);
    }
}

// A window repaints only when the record differs from the one it shows.
TEST(RecordingPainter, SameAsComparesCallsArgumentsAndTextsBitForBit) {
    const Colour pen(1, 2, 3, false);
    RecordingPainter reference;
    drawVariant(reference, "Step: 7", pen, 0.0f, false);

    // Each row but the first departs from the reference in one respect. The step from 0 to
    // nextafter is the smallest subnormal float, and -0.0f == 0.0f is true, so a comparison with a
    // tolerance or with == would miss those rows.
    struct Case {
        const char* change;
        const char* status;
        Colour pen;
        float last;
        bool arrow;
        bool same;
    };
    // The same calls include a NaN: it must count as unchanged.
    const Case cases[] = {
        {"nothing", "Step: 7", pen, 0.0f, false, true},
        {"the status text", "Step: 8", pen, 0.0f, false, false},
        {"a colour", "Step: 7", Colour(1, 2, 4, false), 0.0f, false, false},
        {"a coordinate by the smallest step", "Step: 7", pen, std::nextafter(0.0f, 1.0f), false, false},
        {"-0 for 0", "Step: 7", pen, -0.0f, false, false},
        {"an arrow for a line", "Step: 7", pen, 0.0f, true, false},
    };
    for (const Case& c : cases) {
        RecordingPainter record;
        drawVariant(record, c.status, c.pen, c.last, c.arrow);
        EXPECT_EQ(record.sameAs(reference), c.same) << "changed: " << c.change;
        // Asked both ways round, since the answer must not depend on which record is the
        // reference.
        EXPECT_EQ(reference.sameAs(record), c.same) << "changed: " << c.change;
    }

    RecordingPainter longer;
    drawVariant(longer, "Step: 7", pen, 0.0f, false);
    // The reference is now a strict prefix of this record. A comparison that stopped at the end of
    // the shorter one would call them the same.
    longer.clear();
    EXPECT_FALSE(longer.sameAs(reference));
    EXPECT_FALSE(reference.sameAs(longer));
}

}  // namespace

}  // namespace orbilon
