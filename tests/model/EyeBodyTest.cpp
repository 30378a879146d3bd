#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <orbilon/model/ContactList.h>
#include <orbilon/model/BorderBody.h>
#include <orbilon/model/CapsuleBody.h>
#include <orbilon/model/DiscBody.h>
#include <orbilon/model/EyeBody.h>
#include <orbilon/model/StateBuffer.h>
#include "support/BodyTestAccess.h"
#include "support/MockPainter.h"

namespace orbilon {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double degree = pi / 180.0;

// The agent's eye: 7 cells of 15 degrees, looking a quarter turn left of
// its parent's angle. The parent here sits at the origin with angle 0, so
// the eye looks along +y.
struct EyeBodyTest : testing::Test {
    DiscBody parentDisc{0.1, 0.0, 0.0, "left body", 8, 0.0, 0.1, blackColour, transparentColour};
    EyeBody eye{&parentDisc, 0.0, 0.0, pi / 2, 1.832595714594046, 7, ""};

    // A disc straight ahead at distance 2 that subtends +-halfAngle.
    std::unique_ptr<DiscBody> discAhead(double halfAngle, double bearing = 0.0) {
        const double dist = 2.0;
        return std::make_unique<DiscBody>(dist * std::sin(halfAngle), -dist * std::sin(bearing),
                                          dist * std::cos(bearing), "", 0, 0.0, 0.5, blackColour,
                                          transparentColour);
    }

    void expectCells(const std::vector<double>& expected) {
        ASSERT_EQ(eye.sensors().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(eye.sensors()[i], expected[i], 1e-12) << "cell " << i;
        }
    }
};

TEST_F(EyeBodyTest, IntervalsMarkTheCoveredFractionOfEachCell) {
    struct Case {
        const char* what;
        double from, to;  // degrees from the viewing direction
        std::vector<double> cells;
    };
    const Case cases[] = {
        {"+-5 straight ahead", -5, 5, {0, 0, 0, 10.0 / 15, 0, 0, 0}},
        {"+-10 straight ahead", -10, 10, {0, 0, 1.0 / 6, 1, 1.0 / 6, 0, 0}},
        {"clipped at the field's edge", -60, -50, {1.0 / 6, 0, 0, 0, 0, 0, 0}},
        {"past the other edge", 50, 60, {0, 0, 0, 0, 0, 0, 1.0 / 6}},
        {"wider than the field", -80, 80, {1, 1, 1, 1, 1, 1, 1}},
        {"behind the eye", 170, 190, {0, 0, 0, 0, 0, 0, 0}},
        {"behind, wrapped below the field", -190, -170, {0, 0, 0, 0, 0, 0, 0}},
        {"wholly clockwise of the field", -80, -60, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eye.clearContacts();
        eye.markInterval(c.from * degree, c.to * degree);
        expectCells(c.cells);
    }
}

TEST_F(EyeBodyTest, DiscsSeenInOneCellAddUpAndSaturate) {
    auto left = discAhead(2.5 * degree, -3 * degree);
    auto right = discAhead(2.5 * degree, 3 * degree);
    EXPECT_FALSE(eye.collideWithDisc(*left, nullptr));
    EXPECT_FALSE(eye.collideWithDisc(*right, nullptr));
    expectCells({0, 0, 0, 10.0 / 15, 0, 0, 0});
    auto big = discAhead(5 * degree);
    eye.collideWithDisc(*big, nullptr);
    expectCells({0, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(eye.sensors()[3], 1.0);
    eye.clearContacts();
    expectCells({0, 0, 0, 0, 0, 0, 0});
}

TEST_F(EyeBodyTest, SeesDiscsByBearingFromItsParentsAngle) {
    auto ahead = discAhead(10 * degree);
    eye.collideWithDisc(*ahead, nullptr);
    expectCells({0, 0, 1.0 / 6, 1, 1.0 / 6, 0, 0});

    // Turning the parent by a cell's width moves the view one cell on.
    eye.clearContacts();
    parentDisc.angle = -15 * degree;
    eye.collideWithDisc(*ahead, nullptr);
    expectCells({0, 0, 0, 1.0 / 6, 1, 1.0 / 6, 0});

    // Behind the eye nothing is seen.
    eye.clearContacts();
    parentDisc.angle = pi;
    eye.collideWithDisc(*ahead, nullptr);
    expectCells({0, 0, 0, 0, 0, 0, 0});
}

TEST_F(EyeBodyTest, NeverSeesItsOwnParent) {
    // A parent large enough to fill the view, were it seen.
    DiscBody large(0.5, 0.0, 0.0, "left body", 8, 0.0, 0.1, blackColour, transparentColour);
    EyeBody largeEye(&large, 0.0, 0.0, pi / 2, 1.832595714594046, 7, "");
    EXPECT_FALSE(largeEye.collideWithDisc(large, nullptr));
    for (double v : largeEye.sensors()) EXPECT_EQ(v, 0.0);

    CapsuleBody capsule(0.3, 0.1, 0.0, 0.0, 0.0, "", 0, 0, 0.5, blackColour, whiteColour);
    EyeBody capsuleEye(&capsule, 0.0, 0.0, pi / 2, 1.832595714594046, 7, "");
    EXPECT_FALSE(capsuleEye.collideWithCapsule(capsule, nullptr));
    for (double v : capsuleEye.sensors()) EXPECT_EQ(v, 0.0);
}

TEST_F(EyeBodyTest, ACapsuleAcrossTheViewCoversBothEndsAndTheirCaps) {
    CapsuleBody capsule(0.5, 0.1, 0.0, 2.0, 0.0, "", 0, 0, 0.5, blackColour, whiteColour);
    ContactList list;
    EXPECT_FALSE(eye.collideWithCapsule(capsule, &list));
    EXPECT_TRUE(list.empty());
    const double edge = (std::atan(0.5 / 2.0) + std::asin(0.1 / std::sqrt(4.25))) / degree;
    const double side = (edge - 7.5) / 15.0;
    expectCells({0, 0, side, 1, side, 0, 0});
}

TEST_F(EyeBodyTest, ACapsulePointingAtTheEyeIsAsWideAsItsNearerCap) {
    // Ends 1.5 and 2.5 away on the same bearing: the nearer cap sets both bounds.
    CapsuleBody capsule(0.5, 0.1, 0.0, 2.0, pi / 2, "", 0, 0, 0.5, blackColour, whiteColour);
    eye.collideWithCapsule(capsule, nullptr);
    const double half = std::asin(0.1 / 1.5) / degree;
    expectCells({0, 0, 0, 2 * half / 15, 0, 0, 0});
}

TEST_F(EyeBodyTest, ACapsuleAcrossTheBackwardDirectionIsNotSeen) {
    // The ends lie at bearings of about +-170 degrees; the capsule spans the
    // short way round behind the eye, not the long way through the field.
    CapsuleBody capsule(0.35, 0.05, 0.0, -2.0, 0.0, "", 0, 0, 0.5, blackColour, whiteColour);
    eye.collideWithCapsule(capsule, nullptr);
    expectCells({0, 0, 0, 0, 0, 0, 0});
}

// From inside a disc, or nearer to a capsule's end than its radius, the
// object covers a half-plane around its bearing: blocked, never NaN.
TEST_F(EyeBodyTest, AnEyeInsideWhatItSeesIsBlocked) {
    DiscBody around(0.5, 0.0, 0.1, "", 0, 0.0, 0.5, blackColour, transparentColour);
    eye.collideWithDisc(around, nullptr);
    expectCells({1, 1, 1, 1, 1, 1, 1});

    eye.clearContacts();
    DiscBody onTop(0.5, 0.0, 0.0, "", 0, 0.0, 0.5, blackColour, transparentColour);
    eye.collideWithDisc(onTop, nullptr);
    for (double v : eye.sensors()) {
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }

    eye.clearContacts();
    CapsuleBody capsule(0.5, 0.1, 0.0, 0.55, pi / 2, "", 0, 0, 0.5, blackColour, whiteColour);
    eye.collideWithCapsule(capsule, nullptr);
    expectCells({1, 1, 1, 1, 1, 1, 1});
}

// Large, near objects whose centre lies well outside the field (or outside
// the cells still open) while their rim reaches a little way into the edge
// cell: whatever the eye passes over cheaply, these it must see.
TEST_F(EyeBodyTest, ANearObjectCentredOutsideTheFieldIsSeenWhereItsRimReachesIn) {
    struct Case {
        const char* what;
        bool capsule;     // a capsule pointing at the eye, its near cap as the disc
        double radius;
        double distance;  // of the centre, or of the near cap's centre
        int side;         // +1: past the counter-clockwise edge, -1: past the clockwise one
        double reach;     // degrees the rim reaches into the edge cell
        bool outerCellsFull;  // cells 0 and 6 already full: the edge cells are 1 and 5
    };
    const Case cases[] = {
        {"disc almost touching the eye, left", false, 0.5, 0.6, +1, 1.0, false},
        {"disc almost touching the eye, right", false, 0.5, 0.6, -1, 1.0, false},
        {"near disc, barely in, left", false, 0.3, 1.0, +1, 0.01, false},
        {"near disc, barely in, right", false, 0.3, 1.0, -1, 0.01, false},
        {"near disc past the full cells, left", false, 0.4, 0.7, +1, 2.0, true},
        {"near disc past the full cells, right", false, 0.4, 0.7, -1, 2.0, true},
        {"capsule end on, left", true, 0.3, 0.5, +1, 1.5, false},
        {"capsule end on, right", true, 0.3, 0.5, -1, 1.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        eye.clearContacts();
        std::vector<double> expected(7, 0.0);
        double edge = 52.5;
        if (c.outerCellsFull) {
            // Twice: a boundary rounded the wrong way must not leave them just short of full.
            for (int i = 0; i < 2; ++i) {
                eye.markInterval(-60 * degree, -37.5 * degree);
                eye.markInterval(37.5 * degree, 60 * degree);
            }
            expected[0] = expected[6] = 1.0;
            expectCells(expected);
            edge = 37.5;
        }
        const double half = std::asin(c.radius / c.distance) / degree;
        ASSERT_GT(half, 2 * c.reach) << "the centre must lie clear of the edge";
        const double bearing = c.side * (edge + half - c.reach) * degree;
        const Vector2 towards(-std::sin(bearing), std::cos(bearing));
        if (c.capsule) {
            const double halfLength = 0.5;
            const Vector2 centre = towards * (c.distance + halfLength);
            CapsuleBody capsule(halfLength, c.radius, centre.x, centre.y, bearing + pi / 2, "", 0,
                                0, 0.5, blackColour, whiteColour);
            eye.collide(capsule, nullptr);
        } else {
            const Vector2 centre = towards * c.distance;
            DiscBody disc(c.radius, centre.x, centre.y, "", 0, 0.0, 0.5, blackColour,
                          transparentColour);
            eye.collide(disc, nullptr);
        }
        const int edgeCell = (c.side > 0 ? 6 : 0) - (c.outerCellsFull ? c.side : 0);
        expected[static_cast<std::size_t>(edgeCell)] = c.reach / 15.0;
        expectCells(expected);
    }
}

TEST_F(EyeBodyTest, DispatchSightsDiscsAndCapsulesButNeverMakesContacts) {
    auto disc = discAhead(5 * degree);
    CapsuleBody capsule(0.5, 0.1, 0.0, 2.0, pi / 2, "", 0, 0, 0.5, blackColour, whiteColour);
    BorderBody floor(0.0, 1.0, 0.0, -1.0, "upper border");
    ContactList list;
    EXPECT_FALSE(eye.collide(*disc, &list));
    EXPECT_FALSE(disc->collide(eye, &list));
    EXPECT_FALSE(eye.collide(capsule, &list));
    EXPECT_FALSE(eye.collide(floor, &list));
    EXPECT_FALSE(floor.collide(eye, &list));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(eye.hasContactPoints());
    EXPECT_GT(eye.sensors()[3], 10.0 / 15);
}

TEST_F(EyeBodyTest, TwoEyesPairedReportNoContact) {
    DiscBody otherParent(0.1, 0.0, 1.0, "", 8, 0.0, 0.1, blackColour, transparentColour);
    EyeBody other(&otherParent, 0.0, 0.0, pi / 2, 1.832595714594046, 7, "");
    ContactList list;
    EXPECT_FALSE(eye.collide(other, &list));
    EXPECT_FALSE(other.collide(eye, &list));
    EXPECT_TRUE(list.empty());
    expectCells({0, 0, 0, 0, 0, 0, 0});
}

TEST_F(EyeBodyTest, CannotBePicked) {
    Vector2 grab(5, 5);
    const Body* picked = nullptr;
    EXPECT_FALSE(eye.pick(Vector2(0, 0), grab, picked));
    EXPECT_EQ(picked, nullptr);
    EXPECT_EQ(grab, Vector2(5, 5));
}

TEST_F(EyeBodyTest, DrawsOneRayPerCellThenTheCellBoundaries) {
    parentDisc.position = Vector2(1.0, 1.0);
    BodyTestAccess::setSensor(eye, 3, 1.0);   // the middle cell looks straight up
    BodyTestAccess::setSensor(eye, 0, 0.25);
    testing::NiceMock<MockPainter> painter;
    std::vector<std::vector<float>> lines;
    std::vector<Colour> pens;
    ON_CALL(painter, drawLine).WillByDefault([&](float x1, float y1, float x2, float y2) {
        lines.push_back({x1, y1, x2, y2});
    });
    ON_CALL(painter, setPenColour).WillByDefault([&](Colour c) { pens.push_back(c); });
    EXPECT_CALL(painter, setBrushColour).Times(0);
    EXPECT_CALL(painter, drawLine).Times(7 + 8);
    eye.draw(painter);

    ASSERT_EQ(pens.size(), 2u);
    EXPECT_EQ(pens[0], Colour("orange"));
    EXPECT_EQ(pens[1], Colour("papayaWhip"));
    ASSERT_EQ(lines.size(), 15u);
    for (const auto& line : lines) {
        EXPECT_EQ(line[0], 1.0f);
        EXPECT_EQ(line[1], 1.0f);
    }
    EXPECT_NEAR(lines[3][2], 1.0, 1e-6);  // a full cell: a ray of length 2
    EXPECT_NEAR(lines[3][3], 3.0, 1e-6);
    EXPECT_EQ(lines[1][2], 1.0f);  // an empty cell: no length
    EXPECT_EQ(lines[1][3], 1.0f);
    const double ray0 = 90.0 - 52.5 + 7.5;  // cell 0's middle, clockwise of straight up
    EXPECT_NEAR(lines[0][2], 1.0 + 0.5 * std::cos(ray0 * degree), 1e-6);
    EXPECT_NEAR(lines[0][3], 1.0 + 0.5 * std::sin(ray0 * degree), 1e-6);
    const double edge = 90.0 - 52.5;  // the first boundary
    EXPECT_NEAR(lines[7][2], 1.0 + 2.0 * std::cos(edge * degree), 1e-6);
    EXPECT_NEAR(lines[7][3], 1.0 + 2.0 * std::sin(edge * degree), 1e-6);
    EXPECT_NEAR(lines[14][2], 1.0 + 2.0 * std::cos((180.0 - edge) * degree), 1e-6);
}

}  // namespace

namespace {

// The eye's sighting done the long way, as a check on the eye's shortcuts:
// every disc and capsule through its trigonometry, and the three-state walk
// over every cell with the cell starts accumulated one by one.
struct ReferenceEye {
    static constexpr double field = 1.832595714594046;
    static constexpr int count = 7;
    std::vector<double> cells = std::vector<double>(count, 0.0);

    static double wrap(double a) {
        while (a <= -pi) a += 2 * pi;
        while (a > pi) a -= 2 * pi;
        return a;
    }
    static double half(double radius, double distance) {
        return std::asin(std::min(1.0, radius / distance));
    }

    void mark(double a, double b) {
        enum { waiting, open, shift } state;
        const double width = field / count;
        double s = -(field * 0.5);
        state = a >= s ? waiting : (b < s ? shift : open);
        for (int i = 0; i < count; ++i) {
            double& cell = cells[static_cast<std::size_t>(i)];
            if (state == shift) {
                a += 2 * pi;
                b += 2 * pi;
                state = waiting;
            }
            const double t = s + width;
            if (state == waiting) {
                if (a < t) {
                    if (b > t) {
                        cell += (t - a) / width;
                        state = open;
                    } else {
                        cell += (b - a) / width;
                        state = shift;
                    }
                }
            } else if (b > t) {
                cell = 1.0;
            } else {
                cell += (b - s) / width;
                state = shift;
            }
            if (cell > 1.0) cell = 1.0;
            s = s + width;
        }
    }

    void see(const DiscBody& disc, const Vector2& e, double base) {
        const Vector2 d = disc.position - e;
        const double bearing = wrap(std::atan2(d.y, d.x) - base);
        const double h = half(disc.radius, d.length());
        mark(bearing - h, bearing + h);
    }

    void see(const CapsuleBody& capsule, const Vector2& e, double base) {
        const Vector2& c = capsule.position;
        const Vector2 h(capsule.cosAngle * capsule.halfLength,
                        capsule.sinAngle * capsule.halfLength);
        const Vector2 p1(h.x + c.x - e.x, h.y + c.y - e.y);
        const Vector2 p2(c.x - h.x - e.x, c.y - h.y - e.y);
        const double a1 = wrap(std::atan2(p1.y, p1.x) - base);
        const double a2 = wrap(std::atan2(p2.y, p2.x) - base);
        double low = a1, lowDist = p1.length(), high = a2, highDist = p2.length();
        if (a1 <= a2 && a2 - a1 >= pi) {
            low = a2 - 2 * pi, lowDist = p2.length(), high = a1, highDist = p1.length();
        } else if (a1 > a2 && a1 - a2 < pi) {
            low = a2, lowDist = p2.length(), high = a1, highDist = p1.length();
        } else if (a1 > a2) {
            low = a1 - 2 * pi, lowDist = p1.length(), high = a2, highDist = p2.length();
        }
        const double hLow = half(capsule.radius, lowDist);
        const double hHigh = half(capsule.radius, highDist);
        mark(std::min(low - hLow, high - hHigh), std::max(high + hHigh, low + hLow));
    }
};

}  // namespace

TEST(EyeBodyMarkingTest, MarksAsTheCellByCellWalk) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    DiscBody parent(0.1, 0.0, 0.0, "", 0, 0.0, 0.1, blackColour, transparentColour);
    EyeBody eye(&parent, 0.0, 0.0, pi / 2, ReferenceEye::field, ReferenceEye::count, "");
    // The cell starts, for intervals that begin or end exactly on one.
    std::vector<double> edges{-(ReferenceEye::field * 0.5)};
    for (int i = 0; i < ReferenceEye::count; ++i)
        edges.push_back(edges.back() + ReferenceEye::field / ReferenceEye::count);
    const auto anEdge = [&] { return edges[static_cast<std::size_t>(unit(random) * edges.size())]; };
    for (int round = 0; round < 200; ++round) {
        ReferenceEye reference;
        eye.clearContacts();
        for (int i = 0; i < 12; ++i) {
            double a = 4 * pi * unit(random) - 2 * pi;
            double b = a + pi * unit(random) * unit(random);
            switch (i % 4) {
                case 1: a = anEdge(); b = std::max(a, b); break;
                case 2: b = anEdge(); a = std::min(a, b); break;
                case 3: a = anEdge(); b = i % 8 == 3 ? a : anEdge(); if (b < a) std::swap(a, b); break;
                default: break;
            }
            reference.mark(a, b);
            eye.markInterval(a, b);
            ASSERT_EQ(eye.sensors(), reference.cells) << "round " << round << " from " << a << " to " << b;
        }
    }
}

// What the eye passes over without its trigonometry (bodies clear of the
// cells still below 1, everything once all are full) must leave the cells
// exactly as the full sighting would, compared bit for bit body after body
// from empty cells to full ones. Besides bodies anywhere, discs are laid with
// their rim a hair either side of a cell boundary, large and near ones too,
// whose centres lie well outside the cells they reach.
TEST(EyeBodyRejectionTest, PassingOverChangesNoCell) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double width = ReferenceEye::field / ReferenceEye::count;
    for (int round = 0; round < 40; ++round) {
        DiscBody parent(0.1, 10 * unit(random), 10 * unit(random), "", 0, 0.0, 0.1, blackColour,
                        transparentColour);
        parent.angle = 2 * pi * unit(random);
        const Vector2 offset = round % 4 == 0 ? Vector2(0.05, -0.02) : Vector2(0, 0);
        EyeBody eye(&parent, offset.x, offset.y, pi / 2, ReferenceEye::field,
                    ReferenceEye::count, "");
        ReferenceEye reference;
        const Vector2 e = parent.position + offset;
        const double base = parent.angle + pi / 2;
        // Sparse rounds keep cells open longer; close bodies cover more.
        const double reach = round % 2 == 0 ? 30.0 : 3.0;
        for (int i = 0; i < 600; ++i) {
            if (i % 10 == 9) {
                const CapsuleBody capsule(0.5 * unit(random), 0.02 + 0.2 * unit(random),
                                          e.x + reach * (unit(random) - 0.5),
                                          e.y + reach * (unit(random) - 0.5), 2 * pi * unit(random),
                                          "", 0, 0, 0.5, blackColour, whiteColour);
                reference.see(capsule, e, base);
                eye.collideWithCapsule(const_cast<CapsuleBody&>(capsule), nullptr);
            } else {
                double radius = 0.05 + 0.3 * unit(random);
                double distance = reach * unit(random);
                double direction = 2 * pi * unit(random);
                if (i % 2 == 1) {
                    // Grazing a boundary from either side: the rim's angle is
                    // the boundary's, give or take about the rejection margin.
                    radius = 0.05 + 2.0 * unit(random);
                    distance = radius * (1.0 + std::pow(10.0, -12.0 * unit(random)));
                    if (i % 6 == 1) distance = radius + reach * unit(random);
                    // Mostly just outside the cells still open, where the
                    // eye draws the line.
                    int low = 0, high = ReferenceEye::count - 1;
                    while (low <= high && reference.cells[static_cast<std::size_t>(low)] >= 1.0) ++low;
                    while (high >= low && reference.cells[static_cast<std::size_t>(high)] >= 1.0) --high;
                    const bool outside = unit(random) < 0.7;
                    const bool upper = unit(random) < 0.5;
                    const int k = outside ? (upper ? high + 1 : low) : static_cast<int>(8 * unit(random));
                    const double boundary = -(ReferenceEye::field * 0.5) + k * width;
                    const double side =
                        outside ? (upper ? 1.0 : -1.0) : (unit(random) < 0.5 ? -1.0 : 1.0);
                    const double nudge = (unit(random) - 0.5) * 4e-6 * std::pow(10.0, -4 * unit(random));
                    direction = base + boundary +
                                side * (std::asin(std::min(1.0, radius / distance)) + nudge);
                }
                const DiscBody disc(radius, e.x + distance * std::cos(direction),
                                    e.y + distance * std::sin(direction), "", 0, 0.0, 0.5,
                                    blackColour, transparentColour);
                reference.see(disc, e, base);
                eye.collideWithDisc(const_cast<DiscBody&>(disc), nullptr);
            }
            ASSERT_EQ(eye.sensors(), reference.cells) << "round " << round << " body " << i;
        }
        EXPECT_THAT(eye.sensors(), testing::Each(1.0)) << "round " << round;
    }
}

// Saved cells come back with what the eye knows about them: restoring a
// state whose cells are full lets the eye pass over what only they would see.
TEST(EyeBodyRejectionTest, RestoredCellsAreSeenAsTheyAre) {
    DiscBody parent(0.1, 0.0, 0.0, "", 0, 0.0, 0.1, blackColour, transparentColour);
    EyeBody eye(&parent, 0.0, 0.0, pi / 2, ReferenceEye::field, ReferenceEye::count, "");
    StateBuffer saved;
    eye.saveState(saved);
    DiscBody wall(0.5, 0.0, 0.6, "", 0, 0.0, 0.5, blackColour, transparentColour);
    eye.collideWithDisc(wall, nullptr);
    ASSERT_THAT(eye.sensors(), testing::Each(1.0));
    // Back to empty cells: a small disc straight ahead is seen again.
    eye.restoreState(saved);
    DiscBody ahead(0.05, 0.0, 2.0, "", 0, 0.0, 0.5, blackColour, transparentColour);
    eye.collideWithDisc(ahead, nullptr);
    EXPECT_GT(eye.sensors()[3], 0.0);
    EXPECT_EQ(eye.sensors()[0], 0.0);
}

}  // namespace orbilon
