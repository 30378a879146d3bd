/*
 * Checks that controllers described by numbers can be read, rebuilt, saved and refused through the
 * common ParametricController interface. Its load and read choose the linear or the network reader
 * by the first meaningful line, and errors come back as a FileFormatError with file, line and
 * problem. Parameters travel as one flat vector: withParameters checks it and returns a new
 * controller, leaving the old one alone. The tests read the controller files and the format
 * document from the source tree, so editing those can change results here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/CtrnnController.h>
#include <orbilon/scenario/FileFormatError.h>
#include <orbilon/scenario/LinearController.h>
#include <orbilon/scenario/Lesion.h>
#include <orbilon/scenario/ParametricController.h>
#include "support/BoxWorld.h"
#include "support/Refusal.h"

namespace orbilon {

namespace {

const std::string forwardFile = ORBILON_SOURCE_DIR "/controllers/forward.txt";
const std::string networkFile = ORBILON_SOURCE_DIR "/controllers/ctrnn-10.txt";

// Two parameters, each in [-1, 0.5]: for the bound messages.
class BoundedController : public ParametricController {
public:
    BoundedController() : ParametricController(35, 5) {}
    const char* kind() const override { return "bounded"; }
    std::size_t parameterCount() const override { return 2; }
    std::vector<double> parameters() const override { return {0, 0}; }
    // The values are only checked, not kept: the result again reports 0 and 0. That is enough
    // here, because the tests look at whether checkParameters throws and with what words.
    std::unique_ptr<ParametricController> withParameters(const std::vector<double>& p) const override {
        checkParameters(p, "BoundedController");
        return std::make_unique<BoundedController>();
    }
    std::string parameterName(std::size_t i) const override { return i == 0 ? "first" : "second"; }
    double lowerBound(std::size_t) const override { return -1.0; }
    double upperBound(std::size_t) const override { return 0.5; }
    void write(std::ostream&) const override {}
};


// Catches FileFormatError only; an exception of another type passes through and fails the test
// that called this.
FileFormatError fileRefusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const FileFormatError& e) {
        return e;
    }
    // ADD_FAILURE records the failure and goes on, whereas FAIL returns without a value and would
    // not compile in this function. The caller then gets a placeholder with line -1.
    ADD_FAILURE() << "the file was accepted";
    return FileFormatError("", -1, "");
}

std::unique_ptr<ParametricController> readText(const std::string& text) {
    std::istringstream in(text);
    return ParametricController::read(in, "c.txt");
}

// mkstemp writes the chosen name over the X's, hence the writable array, and also creates the
// file. Only the descriptor is closed here, so the caller has to remove the file.
std::string temporaryPath() {
    char path[] = "/tmp/parametric-controller-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) close(fd);
    return path;
}

// The indented block of docs/controller-format.md that starts with a line
// of `kind` alone.
std::string documentedExample(const std::string& kind) {
    std::ifstream doc(ORBILON_SOURCE_DIR "/docs/controller-format.md");
    const std::string indent = "    ";
    std::string text, line;
    bool inside = false;
    while (std::getline(doc, line)) {
        // The start is tested before the end, so lines ahead of the block cannot stop the loop.
        // Once inside, the first line without the four spaces ends the block, even a blank one.
        if (!inside && line == indent + kind) inside = true;
        if (inside && line.rfind(indent, 0) != 0) break;
        if (inside) text += line.substr(indent.size()) + "\n";
    }
    // Empty if the document could not be opened or has no such line; callers assert that it is not
    // empty before they parse it.
    return text;
}

}  // namespace

TEST(ParametricControllerTest, LoadTellsTheKindByTheFirstLine) {
    const auto linear = ParametricController::load(forwardFile);
    EXPECT_STREQ(linear->kind(), "linear-controller");
    // The kind is only a string, so the cast checks that the object really has the matching class.
    EXPECT_NE(dynamic_cast<LinearController*>(linear.get()), nullptr);
    EXPECT_EQ(linear->parameters(), LinearController::load(forwardFile)->parameters());

    const auto network = ParametricController::load(networkFile);
    EXPECT_STREQ(network->kind(), "ctrnn-controller");
    EXPECT_NE(dynamic_cast<CtrnnController*>(network.get()), nullptr);
    EXPECT_EQ(network->parameters(), CtrnnController::load(networkFile)->parameters());

    // Comments before the first line are skipped, and the reader of the kind
    // still counts lines from the top.
    const FileFormatError e = fileRefusal([] { readText("# made by hand\n\nctrnn-controller\nneurons 0\n"); });
    EXPECT_EQ(e.line(), 4);
    EXPECT_NE(e.problem().find("'neurons' must be a whole number"), std::string::npos) << e.what();
    std::ifstream forward(forwardFile);
    std::stringstream text;
    text << "# made by hand\n\n" << forward.rdbuf();
    const auto commented = readText(text.str());
    EXPECT_STREQ(commented->kind(), "linear-controller");
    EXPECT_EQ(commented->parameters(), linear->parameters());
}

TEST(ParametricControllerTest, UnknownOrMissingFilesAreRefusedWithTheFileAndLine) {
    struct Case {
        std::string text;
        int line;
        std::string problem;
    };
    const std::string kinds = "the first line must name the controller: 'linear-controller' or 'ctrnn-controller'";
    const Case cases[] = {
        {"", 0, "is empty: " + kinds},
        {"# only comments\n\n", 0, "is empty"},
        {"# what\nfoo-controller\n", 2, kinds},
        {"row 1 2\n", 1, kinds},
        {"ctrnn-controller extra\n", 1, "the first line must be 'ctrnn-controller'"},
        {"linear-controller\n", 0, "has 0 'row' lines, needs 5"},
    };
    for (const Case& c : cases) {
        const FileFormatError e = fileRefusal([&] { readText(c.text); });
        EXPECT_EQ(e.file(), "c.txt");
        EXPECT_EQ(e.line(), c.line) << e.what();
        EXPECT_NE(e.problem().find(c.problem), std::string::npos) << e.what();
    }
    const FileFormatError missing = fileRefusal([] { ParametricController::load("/nonexistent/net.txt"); });
    EXPECT_EQ(missing.file(), "/nonexistent/net.txt");
    EXPECT_NE(missing.problem().find("cannot be opened"), std::string::npos);
}

TEST(ParametricControllerTest, EachKindsOwnReaderRefusesTheOtherKind) {
    const std::string network = "# a network\n\nctrnn-controller\nneurons 1\n";
    const FileFormatError linear = fileRefusal([&] {
        std::istringstream in(network);
        LinearController::read(in, "net.txt");
    });
    EXPECT_EQ(std::string(linear.what()),
              "net.txt:3: is a ctrnn-controller file; only a linear controller is accepted here");
    const FileFormatError loaded = fileRefusal([] { LinearController::load(networkFile); });
    // This is the place of the kind line in the network file, so a line added or removed above it
    // changes the number.
    EXPECT_EQ(loaded.line(), 3);
    EXPECT_NE(loaded.problem().find("is a ctrnn-controller file"), std::string::npos);

    const FileFormatError ctrnn = fileRefusal([] { CtrnnController::load(forwardFile); });
    EXPECT_NE(ctrnn.problem().find("the first line must be 'ctrnn-controller'"), std::string::npos);
}

TEST(ParametricControllerTest, SavedControllersOfEitherKindLoadAsThemselves) {
    for (const std::string& file : {forwardFile, networkFile}) {
        const auto original = ParametricController::load(file);
        std::vector<double> p = original->parameters();
        // Adding a third gives values without a short decimal form. They compare equal after
        // loading only if save writes enough digits to restore each double exactly.
        for (std::size_t k = 0; k < p.size(); ++k) p[k] += 1.0 / 3.0;
        const auto changed = original->withParameters(p);
        const std::string path = temporaryPath();
        changed->save(path);
        const auto loaded = ParametricController::load(path);
        // The loaded controller no longer needs the file, so it can go before the checks.
        std::remove(path.c_str());
        EXPECT_STREQ(loaded->kind(), original->kind());
        EXPECT_EQ(loaded->parameters(), p);
    }
    EXPECT_THROW(ParametricController::load(forwardFile)->save("/nonexistent-directory/c.txt"), std::runtime_error);
}

TEST(ParametricControllerTest, LinearParametersAreTheRowsThenTheBiases) {
    LinearController::Weights w{};
    // Eighths are exact in binary, so the comparisons below need no tolerance.
    for (std::size_t k = 0; k < w.size(); ++k) w[k] = static_cast<double>(k) / 8.0;
    LinearController controller(w, {-1, -2, -3, -4, -5});
    ASSERT_EQ(controller.parameterCount(), 180u);
    const std::vector<double> p = controller.parameters();
    // Weights are stored row by row, 35 to a row: index 36 is 1 * 35 + 1, thus weight[1][1]. The
    // five rows end at 174, and the biases take 175 to 179.
    EXPECT_EQ(p[36], 36.0 / 8.0);
    EXPECT_EQ(p[175], -1.0);
    EXPECT_EQ(p[179], -5.0);
    EXPECT_EQ(controller.parameterName(0), "weight[0][0]");
    EXPECT_EQ(controller.parameterName(34), "weight[0][34]");
    EXPECT_EQ(controller.parameterName(36), "weight[1][1]");
    EXPECT_EQ(controller.parameterName(174), "weight[4][34]");
    EXPECT_EQ(controller.parameterName(175), "bias[0]");
    EXPECT_EQ(controller.parameterName(179), "bias[4]");
    EXPECT_EQ(controller.lowerBound(0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(controller.upperBound(179), std::numeric_limits<double>::infinity());

    Lesion lesion;
    lesion.holdInput(30);
    controller.setLesion(lesion);
    // Gives the source a nonzero input and runs it once, so that the zeros expected further down
    // show that a rebuilt controller takes over the lesion but not the inputs or outputs.
    controller.inputs[0] = 1.0f;
    controller.compute();
    std::vector<double> q = p;
    q[36] = 0.75;
    q[177] = 0.5;
    const auto built = controller.withParameters(q);
    const auto* linear = dynamic_cast<const LinearController*>(built.get());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->weights()[1 * 35 + 1], 0.75);
    EXPECT_EQ(linear->bias()[2], 0.5);
    EXPECT_EQ(linear->parameters(), q);
    EXPECT_EQ(linear->lesion(), lesion);
    EXPECT_EQ(linear->inputs, std::vector<float>(35, 0.0f));
    EXPECT_EQ(linear->outputs, std::vector<float>(5, 0.0f));
    EXPECT_EQ(controller.copy()->lesion(), lesion);

    q.push_back(0);
    EXPECT_NE(refusal([&] { controller.withParameters(q); }).find("LinearController: expected 180 parameters, got 181"),
              std::string::npos);
    // Back to 180 values, because a wrong count is refused before the single values are looked at.
    q.pop_back();
    q[3] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(refusal([&] { controller.withParameters(q); }).find("parameter 3 (weight[0][3]) is not finite"),
              std::string::npos);
}

TEST(ParametricControllerTest, ABoundIsNamedInTheRefusal) {
    const BoundedController bounded;
    // Both bounds are themselves allowed.
    EXPECT_NO_THROW(bounded.withParameters({-1.0, 0.5}));
    EXPECT_EQ(refusal([&] { bounded.withParameters({-1.5, 0}); }),
              "BoundedController: parameter 0 (first) is -1.5, below its lower bound -1");
    EXPECT_EQ(refusal([&] { bounded.withParameters({0, 0.75}); }),
              "BoundedController: parameter 1 (second) is 0.75, above its upper bound 0.5");
    // Infinity is also above the upper bound, but the finiteness check comes first and decides the
    // message.
    EXPECT_EQ(refusal([&] { bounded.withParameters({0, std::numeric_limits<double>::infinity()}); }),
              "BoundedController: parameter 1 (second) is not finite");
    EXPECT_EQ(refusal([&] { bounded.withParameters({0}); }), "BoundedController: expected 2 parameters, got 1");
}

TEST(ParametricControllerTest, TheDocumentedExamplesLoadAndBehaveAsDescribed) {
    const std::string linearText = documentedExample("linear-controller");
    ASSERT_FALSE(linearText.empty());
    EXPECT_EQ(readText(linearText)->parameters(), ParametricController::load(forwardFile)->parameters());

    const std::string text = documentedExample("ctrnn-controller");
    ASSERT_FALSE(text.empty());
    std::istringstream in(text);
    const auto example = CtrnnController::read(in, "example");
    EXPECT_EQ(example->neuronCount(), 2u);
    EXPECT_TRUE(example->architecture().symmetric);
    EXPECT_EQ(example->selectedInputs(), Lesion::inputsNamed("eyes"));
    EXPECT_EQ(example->architecture().substeps, 2);

    // A disc ahead and to one side of the agent, which looks along +y at
    // x = 3: it turns to that side.
    const auto headingAfter = [&example](double discX) {
        BoxWorld world;
        // The world owns the agent, so the pointer is good only while this world lives. Each run
        // gets its own clone and the example itself is never stepped, so both runs start alike.
        auto* agent = static_cast<Agent*>(
            world.addBody(std::make_unique<Agent>(3.0, 1.0, 0.0, 0.6, 0.1, example->clone())));
        world.addDisc(0.2, discX, 2.5);
        for (int step = 0; step < 50; ++step) world.step();
        EXPECT_GT(agent->position.y, 1.05) << "it moves forward";
        return std::sin(agent->angle);
    };
    // The disc is 1 to the right of the agent's x = 3, then 1 to the left. Angles grow
    // counter-clockwise, so a right turn makes the sine negative.
    EXPECT_LT(headingAfter(4.0), -0.01) << "clockwise, to the right";
    EXPECT_GT(headingAfter(2.0), 0.01) << "counter-clockwise, to the left";
}

}  // namespace orbilon
