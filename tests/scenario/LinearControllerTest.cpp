/*
 * Checks a controller whose five outputs are weighted sums of 35 inputs plus a bias, clamped to
 * 0..1, and the text format that stores it. The arithmetic tests set inputs, call compute() and
 * then read outputs. The format tests send weights and bias through write() and read(), or save()
 * and load(), and compare what comes back. Helpers build the weights and the pieces of file text,
 * so a malformed file differs from a good one in just one place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include <orbilon/model/DiscBody.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/LinearController.h>
#include "support/AllocationCounter.h"
#include "support/BoxWorld.h"

namespace orbilon {

namespace {

using Weights = LinearController::Weights;
using Bias = LinearController::Bias;

constexpr int inputs = LinearController::inputSize;

// With all weights zero the outputs are the bias itself, whatever finite inputs the agent
// supplies.
LinearController constantForward() { return LinearController(Weights{}, Bias{1, 0, 1, 0, 1}); }

// Awkward doubles: none has a short decimal form.
Weights awkwardWeights() {
    Weights w{};
    for (std::size_t k = 0; k < w.size(); ++k) {
        // The exponent cycles through -4..4 and the sign changes at k = 80, so magnitudes and
        // signs are mixed. For k = 100 this is 20 / 7 * 10^-3, about 0.00286.
        w[k] = (static_cast<double>(k) - 80.0) / 7.0 * std::pow(10.0, static_cast<double>(k % 9) - 4.0);
    }
    // The first entries are overwritten with extremes a text format easily loses: the smallest
    // subnormal, the most negative finite double and negative zero.
    w[0] = 0.1;
    w[1] = std::numeric_limits<double>::denorm_min();
    w[2] = -std::numeric_limits<double>::max();
    w[3] = 1.0 / 3.0;
    w[4] = -0.0;
    return w;
}

std::string textOf(const LinearController& controller) {
    std::ostringstream out;
    controller.write(out);
    return out.str();
}

// Repeats one value in every column. A count other than 35 gives a row the reader must refuse.
std::string row(const std::string& value, int count = inputs) {
    std::string text = "row";
    for (int j = 0; j < count; ++j) text += " " + value;
    return text + "\n";
}

std::string rows(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += row("0");
    return text;
}

}  // namespace

TEST(LinearControllerTest, OutputsAreTheClampedAffineMapOfTheInputs) {
    Weights w{};
    // Output 0 sums inputs 0 and 34; output 1 is pushed below 0, output 2
    // above 1; output 3 is bias alone; output 4 weighs input 7 by -0.5.
    w[0 * inputs + 0] = 0.25;
    // Weights lie output by output: the weight of input j for output i is at i * inputs + j, so
    // this is entry 34, and the one for output 4 below is 4 * 35 + 7 = 147.
    w[0 * inputs + 34] = 0.5;
    w[1 * inputs + 3] = -10.0;
    w[2 * inputs + 3] = 10.0;
    w[4 * inputs + 7] = -0.5;
    LinearController controller(w, Bias{0.1, 0.2, 0.0, 0.625, 0.75});
    controller.inputs[0] = 0.5f;
    controller.inputs[34] = 0.25f;
    controller.inputs[3] = 1.0f;
    controller.inputs[7] = 0.5f;
    controller.compute();
    // Exact equality holds only if the products are added in this order in double and rounded to
    // float once, at the end.
    EXPECT_EQ(controller.outputs[0], static_cast<float>(0.25 * 0.5 + 0.5 * 0.25 + 0.1));
    EXPECT_EQ(controller.outputs[1], 0.0f);
    EXPECT_EQ(controller.outputs[2], 1.0f);
    EXPECT_EQ(controller.outputs[3], 0.625f);
    // 0.75 - 0.5 * 0.5 is 0.5, inside the range, so no clamping takes part.
    EXPECT_EQ(controller.outputs[4], 0.5f);
}

TEST(LinearControllerTest, SumsInDoubleInIndexOrderThenAddsTheBias) {
    // Added to 0.5 one at a time in float, every 1e-8 would be lost.
    Weights w{};
    // Fills only the first 35 entries, the row of output 0. Floats just above 0.5 are about 6e-8
    // apart, so a single 1e-8 vanishes there, while the total of 3.5e-7 shows.
    for (int j = 0; j < inputs; ++j) w[static_cast<std::size_t>(j)] = 1e-8;
    LinearController controller(w, Bias{0.5, 0, 0, 0, 0});
    for (float& x : controller.inputs) x = 1.0f;
    controller.compute();
    // Built by repeated addition, because 35 * 1e-8 in one product may round differently.
    double sum = 0.0;
    for (int j = 0; j < inputs; ++j) sum += 1e-8;
    EXPECT_EQ(controller.outputs[0], static_cast<float>(sum + 0.5));
    EXPECT_NE(controller.outputs[0], 0.5f);
}

TEST(LinearControllerTest, OverflowToNaNGivesZero) {
    Weights w{};
    w[0] = std::numeric_limits<double>::max();
    w[1] = -std::numeric_limits<double>::max();
    LinearController controller(w, Bias{0, 1, 1, 1, 1});
    controller.inputs[0] = 4.0f;
    controller.inputs[1] = 4.0f;  // inf - inf
    controller.compute();
    // Comparisons with NaN are false, so a clamp made of plain comparisons could let it through.
    // The other outputs have zero weights and keep their bias of 1.
    EXPECT_EQ(controller.outputs[0], 0.0f);
    EXPECT_EQ(controller.outputs[1], 1.0f);
}

TEST(LinearControllerTest, RejectsNumbersThatAreNotFinite) {
    Weights w{};
    w[100] = std::nan("");
    EXPECT_THROW(LinearController(w, Bias{}), std::invalid_argument);
    EXPECT_THROW(LinearController(Weights{}, Bias{0, 0, std::numeric_limits<double>::infinity(), 0, 0}),
                 std::invalid_argument);
}

TEST(LinearControllerTest, ComputeAllocatesNothing) {
    LinearController controller(awkwardWeights(), Bias{0.1, 0.2, 0.3, 0.4, 0.5});
    // One call before counting keeps any first-use allocation out of the measured hundred.
    controller.compute();
    const auto before = AllocationCounter::allocations();
    for (int i = 0; i < 100; ++i) controller.compute();
    EXPECT_EQ(AllocationCounter::allocations(), before);
}

TEST(LinearControllerTest, ConstantForwardDrivesTheAgentStraight) {
    BoxWorld world;
    // The world takes ownership, so this pointer is only for looking and lasts as long as the
    // world keeps the body. The cast relies on addBody returning the body it was given.
    auto* agent = static_cast<Agent*>(world.addBody(std::make_unique<Agent>(
        3.0, 1.0, 0.0, 0.6, 0.1, constantForward().clone())));
    const double startX = agent->position.x;
    for (int step = 0; step < 100; ++step) world.step();
    // Both drives push equally, so heading and x must not change by even a rounding error.
    EXPECT_EQ(agent->angle, 0.0);
    EXPECT_EQ(agent->position.x, startX);
    // Both drives at full force: about 0.8 units a second for 2 seconds.
    EXPECT_GT(agent->position.y, 2.4);
    EXPECT_EQ(agent->driveCommand(0), 1.0);
    EXPECT_EQ(agent->driveCommand(1), 1.0);
}

TEST(LinearControllerTest, WrittenTextReadsBackToTheSameBits) {
    const LinearController original(awkwardWeights(), Bias{0.1, -1e-300, 2.5e17, 1.0 / 7.0, 0});
    std::istringstream in(textOf(original));
    const auto copy = LinearController::read(in, "copy");
    for (std::size_t k = 0; k < original.weights().size(); ++k) {
        // Compares bytes because -0.0 == 0.0 is true, and a lost sign would otherwise go
        // unnoticed.
        EXPECT_EQ(std::memcmp(&copy->weights()[k], &original.weights()[k], sizeof(double)), 0) << k;
    }
    for (std::size_t i = 0; i < original.bias().size(); ++i) EXPECT_EQ(copy->bias()[i], original.bias()[i]);
}

TEST(LinearControllerTest, SaveAndLoadGoThroughAFile) {
    // mkstemp replaces the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char path[] = "/tmp/linear-controller-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed; save() opens the path itself and must replace the empty
    // file.
    close(fd);
    const LinearController original(awkwardWeights(), Bias{1, 0, 1, 0, 1});
    original.save(path);
    const auto loaded = LinearController::load(path);
    EXPECT_EQ(loaded->weights(), original.weights());
    EXPECT_EQ(loaded->bias(), original.bias());
    // Besides tidying up, this turns the same path into the missing file for the next check.
    std::remove(path);

    try {
        LinearController::load(path);
        FAIL() << "a missing file loaded";
    } catch (const FileFormatError& e) {
        EXPECT_EQ(e.file(), path);
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("cannot be opened"), std::string::npos);
    }
    EXPECT_THROW(original.save("/nonexistent-directory/controller.txt"), std::runtime_error);
}

TEST(LinearControllerTest, CommentsBlankLinesAndBiasFirstAreAccepted) {
    std::istringstream in("# tuned by hand\n\n  linear-controller  # header\nbias 1 0 1 0 1\n" +
                          rows(5) + "\n# end\n");
    const auto controller = LinearController::read(in, "c.txt");
    EXPECT_EQ(controller->bias(), (Bias{1, 0, 1, 0, 1}));
}

TEST(LinearControllerTest, MalformedFilesNameTheLineAndTheProblem) {
    const std::string head = "linear-controller\n";
    const std::string bias = "bias 1 0 1 0 1\n";
    struct Case {
        std::string text;
        // Counted from 1; 0 means the problem belongs to the whole file and not to one line.
        int line;
        std::string problem;
    };
    const Case cases[] = {
        {"", 0, "is empty"},
        {"# only a comment\n", 0, "is empty"},
        {"row 1\n", 1, "first line must be 'linear-controller'"},
        {"linear-controller 2\n", 1, "first line must be 'linear-controller'"},
        {head + rows(4) + bias, 0, "has 4 'row' lines, needs 5"},
        {head + rows(5), 0, "has no 'bias' line"},
        {head + rows(6) + bias, 7, "more than 5 rows"},
        {head + row("0", 34) + rows(4) + bias, 2, "takes 35 numbers (one weight per input), found 34"},
        {head + row("0", 36) + rows(4) + bias, 2, "found 36"},
        {head + rows(2) + row("nan") + rows(2) + bias, 4, "weight 0 of row 2 must be a finite number, not 'nan'"},
        {head + rows(5) + "bias 1 0 1 0 1e999\n", 7, "bias 4 must be a finite number, not '1e999'"},
        {head + rows(5) + "bias 1 0 1,0 1\n", 7, "takes 5 numbers"},
        {head + rows(5) + "bias 1 0 1 0 0x1\n", 7, "not '0x1'"},
        {head + rows(5) + bias + bias, 8, "a second 'bias' line"},
        {head + "weights 1 2\n", 2, "unknown item 'weights'"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        try {
            LinearController::read(in, "bad.txt");
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const FileFormatError& e) {
            EXPECT_EQ(e.file(), "bad.txt");
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
            const std::string where = c.line > 0 ? "bad.txt:" + std::to_string(c.line) + ": " : "bad.txt: ";
            // rfind with position 0 can match only at the start, which makes this a starts-with
            // test.
            EXPECT_EQ(std::string(e.what()).rfind(where, 0), 0u) << e.what();
        }
    }
}

TEST(LinearControllerTest, TheRepositorysForwardControllerIsConstantForward) {
    // The file must stay equal to constantForward(): a change to either needs the same change in
    // the other.
    const auto controller = LinearController::load(ORBILON_SOURCE_DIR "/controllers/forward.txt");
    EXPECT_EQ(controller->weights(), Weights{});
    EXPECT_EQ(controller->bias(), (Bias{1, 0, 1, 0, 1}));
}

}  // namespace orbilon
