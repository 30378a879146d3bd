/*
 * Checks how a Lesion, a set of controller inputs held at zero plus neurons clamped to a firing,
 * is built from text or by hand, and how a Controller applies it. Words become input indices
 * through inputsNamed, parseInputs and parseClamps read comma lists, and parse joins both into one
 * Lesion. Bad input is matched by a piece of the refusal's message, so rewording a message can
 * break these tests. The last tests hand a parsed lesion to setLesion and read the inputs after
 * receive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <orbilon/scenario/Controller.h>
#include <orbilon/scenario/Lesion.h>
#include "support/Refusal.h"

namespace orbilon {

namespace {

// Both ends are included: range(31, 34) gives four indices.
std::vector<int> range(int first, int last) {
    std::vector<int> inputs;
    for (int j = first; j <= last; ++j) inputs.push_back(j);
    return inputs;
}

std::vector<int> joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}



}  // namespace

TEST(LesionTest, NamesStandForTheAgentsInputGroups) {
    struct Case {
        const char* word;
        std::vector<int> inputs;
    };
    // An empty list means that the word names nothing; inputsNamed says so by its result and does
    // not throw. Matching is exact in case and spaces, so 'Eyes' and 'eyes ' give nothing, but
    // '007' is read as the number 7.
    const Case cases[] = {
        {"right-eye", range(0, 6)},      {"left-eye", range(7, 13)},   {"eyes", range(0, 13)},
        {"right-touch", range(14, 21)},  {"left-touch", range(22, 29)}, {"touch", range(14, 29)},
        {"axis", {30}},                  {"right-push", {31, 32}},     {"left-push", {33, 34}},
        {"push", range(31, 34)},         {"0", {0}},                   {"34", {34}},
        {"007", {7}},                    {"35", {}},                   {"-1", {}},
        {"nose", {}},                    {"", {}},                     {"Eyes", {}},
        {"eyes ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Lesion::inputsNamed(c.word), c.inputs) << "'" << c.word << "'";

    // Every listed name stands for something, and together the groups cover
    // each input once.
    std::vector<int> seen(Lesion::inputCount, 0);
    for (const std::string& name : Lesion::groupNames()) {
        EXPECT_FALSE(Lesion::inputsNamed(name).empty()) << name;
        // These three are unions of other groups. Counting 'eyes' as well would take inputs 0 to
        // 13 to 2 and fail the comparison below.
        if (name == "eyes" || name == "touch" || name == "push") continue;
        for (int j : Lesion::inputsNamed(name)) ++seen[static_cast<std::size_t>(j)];
    }
    EXPECT_EQ(seen, std::vector<int>(Lesion::inputCount, 1));
}

TEST(LesionTest, ParsedInputListsKeepTheirOrder) {
    EXPECT_EQ(Lesion::parseInputs("eyes,30"), joined(range(0, 13), {30}));
    // Each group is opened where it stands and nothing is sorted: 34 first, then 7 to 13, then 0.
    EXPECT_EQ(Lesion::parseInputs("34,left-eye,0"), joined(joined({34}, range(7, 13)), {0}));
    EXPECT_EQ(Lesion::parseInputs("push"), range(31, 34));
}

TEST(LesionTest, MalformedInputListsAreRefusedWithTheReason) {
    struct Case {
        const char* list;
        const char* message;
    };
    // 35 and -1 both name nothing for inputsNamed, yet the messages differ: a number too large is
    // out of range, while a minus sign makes an unknown word. For overlapping groups the first
    // repeated input is reported, which is 14 for 'touch,right-touch'.
    const Case cases[] = {
        {"nose", "unknown input 'nose': expected eyes, left-eye"},
        {"nose", "or an input index 0 to 34"},
        {"35", "input 35 is out of range: inputs are 0 to 34"},
        {"eyes,99", "input 99 is out of range"},
        {"-1", "unknown input '-1'"},
        {"eyes,3", "input 3 is named twice ('3')"},
        {"touch,right-touch", "input 14 is named twice ('right-touch')"},
        {"axis,axis", "input 30 is named twice"},
        {"", "unknown input ''"},
        {"eyes,,axis", "unknown input ''"},
        {"eyes,", "unknown input ''"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal([&] { Lesion::parseInputs(c.list); });
        EXPECT_NE(message.find(c.message), std::string::npos) << "'" << c.list << "': " << message;
    }
}

TEST(LesionTest, ClampListsGiveNeuronsAndFirings) {
    // A neuron without '=' is clamped to a firing of 0, so '3' and '12=0' mean the same kind of
    // clamp.
    const std::vector<Lesion::Clamp> clamps = Lesion::parseClamps("3,5=0.5,0=1,12=0");
    ASSERT_EQ(clamps.size(), 4u);
    const std::vector<std::pair<int, double>> expected = {{3, 0.0}, {5, 0.5}, {0, 1.0}, {12, 0.0}};
    for (std::size_t k = 0; k < clamps.size(); ++k) {
        EXPECT_EQ(clamps[k].neuron, expected[k].first);
        EXPECT_EQ(clamps[k].firing, expected[k].second);
    }

    struct Case {
        const char* list;
        const char* message;
    };
    // The neuron is checked before its firing, and the text after the first '=' is read as one
    // number, so '3=0.5=1' is refused for '0.5=1'.
    const Case cases[] = {
        {"x", "a clamped neuron must be an index of 0 or more, optionally with =FIRING, not 'x'"},
        {"-1", "not '-1'"},
        {"=0.5", "not '=0.5'"},
        {"", "not ''"},
        {"3,,4", "not ''"},
        {"3=1.5", "the firing of clamped neuron 3 must be in [0, 1], got 1.5"},
        {"3=-0.25", "got -0.25"},
        {"3=", "the firing of clamped neuron 3 must be a number in [0, 1], not ''"},
        {"3=nan", "not 'nan'"},
        {"3=0.5=1", "not '0.5=1'"},
        {"3,3=0.5", "neuron 3 is clamped twice"},
    };
    for (const Case& c : cases) {
        const std::string message = refusal([&] { Lesion::parseClamps(c.list); });
        EXPECT_NE(message.find(c.message), std::string::npos) << "'" << c.list << "': " << message;
    }
}

TEST(LesionTest, HoldingAndClampingByHandIsCheckedLikeParsing) {
    Lesion lesion;
    lesion.holdInput(0);
    lesion.holdInput(34);
    EXPECT_NE(refusal([&] { lesion.holdInput(35); }).find("out of range"), std::string::npos);
    EXPECT_NE(refusal([&] { lesion.holdInput(-1); }).find("out of range"), std::string::npos);
    EXPECT_NE(refusal([&] { lesion.holdInput(34); }).find("held twice"), std::string::npos);
    lesion.clampNeuron(2, 0.75);
    EXPECT_NE(refusal([&] { lesion.clampNeuron(-3, 0.0); }).find("neuron -3 is out of range"), std::string::npos);
    // The limit is exact: a firing above 1 by 1e-12 is refused, with no tolerance for rounding.
    EXPECT_NE(refusal([&] { lesion.clampNeuron(4, 1.0 + 1e-12); }).find("must be in [0, 1]"), std::string::npos);
    EXPECT_NE(refusal([&] { lesion.clampNeuron(2, 0.0); }).find("clamped twice"), std::string::npos);

    // The refusals left the lesion as it was.
    EXPECT_EQ(lesion.heldMask(), (std::uint64_t{1} << 34) | 1u);
    EXPECT_EQ(lesion.heldInputs(), (std::vector<int>{0, 34}));
    ASSERT_EQ(lesion.clamps().size(), 1u);
    EXPECT_EQ(lesion.clamps()[0].neuron, 2);
    EXPECT_EQ(lesion.clamps()[0].firing, 0.75);
    EXPECT_TRUE(lesion.holds(34));
    EXPECT_FALSE(lesion.holds(33));
    // 64 is one past the last bit of a 64-bit mask and -1 lies before the first. Shifting by
    // either is undefined in C++, so these answers cannot rest on a bare shift.
    EXPECT_FALSE(lesion.holds(64));
    EXPECT_FALSE(lesion.holds(-1));
}

TEST(LesionTest, DescribeListsRunsOfInputsThenClamps) {
    struct Case {
        const char* inputs;
        const char* clamps;
        const char* text;
    };
    // Empty text is accepted by parse and means nothing held or clamped, although parseInputs and
    // parseClamps refuse it. Inputs come out ascending with neighbours merged, so 'left-push,1,0'
    // turns into 0-1 and 33-34.
    const Case cases[] = {
        {"", "", "none"},
        {"eyes", "", "inputs 0-13"},
        {"axis,eyes,33", "", "inputs 0-13 30 33"},
        {"left-push,1,0", "", "inputs 0-1 33-34"},
        {"", "3,5=0.5", "neurons 3=0 5=0.5"},
        {"axis", "0=1", "inputs 30; neurons 0=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Lesion::parse(c.inputs, c.clamps).describe(), c.text);
}

TEST(LesionTest, EqualityIsOfHeldInputsAndClamps) {
    EXPECT_TRUE(Lesion().empty());
    EXPECT_FALSE(Lesion::parse("axis", "").empty());
    EXPECT_FALSE(Lesion::parse("", "1").empty());
    // The order in which inputs are named does not count. A bare '1' is a clamp at 0, which still
    // differs from no clamp.
    EXPECT_EQ(Lesion::parse("eyes,axis", "1=0.5"), Lesion::parse("axis,eyes", "1=0.5"));
    EXPECT_FALSE(Lesion::parse("eyes", "") == Lesion::parse("eyes,axis", ""));
    EXPECT_FALSE(Lesion::parse("eyes", "1=0.5") == Lesion::parse("eyes", "1=0.25"));
    EXPECT_FALSE(Lesion::parse("eyes", "1=0.5") == Lesion::parse("eyes", "2=0.5"));
    EXPECT_FALSE(Lesion::parse("eyes", "1") == Lesion::parse("eyes", ""));
}

TEST(LesionTest, ReceiveHoldsTheLesionedInputsAtZero) {
    Controller controller(35, 5);
    std::vector<float> sensed(35);
    // No sensed value is 0, so a zero in the inputs can only come from the lesion.
    for (std::size_t j = 0; j < sensed.size(); ++j) sensed[j] = 0.5f + static_cast<float>(j);
    controller.setLesion(Lesion::parse("left-eye,axis,34", ""));
    controller.receive(sensed.data(), sensed.size());
    for (int j = 0; j < 35; ++j) {
        const bool held = (j >= 7 && j <= 13) || j == 30 || j == 34;
        EXPECT_EQ(controller.inputs[static_cast<std::size_t>(j)], held ? 0.0f : sensed[static_cast<std::size_t>(j)])
            << j;
    }

    // A controller without neurons refuses clamps and keeps its old lesion.
    const std::string message = refusal([&] { controller.setLesion(Lesion::parse("eyes", "0")); });
    EXPECT_NE(message.find("no neurons to clamp (neuron 0)"), std::string::npos) << message;
    EXPECT_EQ(controller.lesion(), Lesion::parse("left-eye,axis,34", ""));
    // Input 0 tells the two lesions apart: the refused one holds all of 'eyes', the old one only
    // 'left-eye'. Input 7 shows that the old one was not dropped either.
    controller.receive(sensed.data(), sensed.size());
    EXPECT_EQ(controller.inputs[0], sensed[0]);
    EXPECT_EQ(controller.inputs[7], 0.0f);

    // Lifting the lesion passes everything through again; fewer values fill
    // the first inputs only.
    controller.setLesion(Lesion());
    controller.receive(sensed.data(), sensed.size());
    EXPECT_EQ(controller.inputs, sensed);
    const float few[] = {-1.0f, -2.0f};
    controller.receive(few, 2);
    EXPECT_EQ(controller.inputs[0], -1.0f);
    EXPECT_EQ(controller.inputs[1], -2.0f);
    // Input 2 still has the value from the receive before, since a short array does not clear the
    // rest.
    EXPECT_EQ(controller.inputs[2], sensed[2]);
}

TEST(LesionTest, InputsBeyondTheAgentsPassThroughAControllerWithMore) {
    Controller wide(70, 5);
    std::vector<float> sensed(70);
    for (std::size_t j = 0; j < sensed.size(); ++j) sensed[j] = 1.0f + static_cast<float>(j);
    // Inputs 64 and 65 would fall onto the held 0 and 1 if a bit position were taken modulo 64.
    wide.setLesion(Lesion::parse("0,1,34", ""));
    wide.receive(sensed.data(), sensed.size());
    for (std::size_t j = 0; j < sensed.size(); ++j)
        EXPECT_EQ(wide.inputs[j], j == 0 || j == 1 || j == 34 ? 0.0f : sensed[j]) << j;
}

}  // namespace orbilon
