#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

CommandLine::Outcome parse(CommandLine& line, std::vector<std::string> words) {
    std::vector<const char*> argv{"orbilon"};
    for (const std::string& word : words) argv.push_back(word.c_str());
    return line.parse(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLine, NoOptionsRunsWithTheClockSeededWalk) {
    CommandLine line;
    EXPECT_EQ(parse(line, {}), CommandLine::Outcome::run);
    EXPECT_FALSE(line.seed().has_value());
}

TEST(CommandLine, SeedsFromOneToTheLargestThirtyTwoBitNumber) {
    struct Case {
        std::vector<std::string> words;
        std::uint32_t seed;
    };
    const Case cases[] = {
        {{"--seed", "1"}, 1u},
        {{"--seed", "4294967295"}, 4294967295u},
        {{"--seed=42"}, 42u},
        {{"--seed", "007"}, 7u},
        {{"--seed", "5", "--seed", "6"}, 6u},  // the last one counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        CommandLine line;
        ASSERT_EQ(parse(line, c.words), CommandLine::Outcome::run) << line.error();
        ASSERT_TRUE(line.seed().has_value());
        EXPECT_EQ(*line.seed(), c.seed);
    }
}

TEST(CommandLine, MistakesAreErrorsThatSayWhat) {
    struct Case {
        std::vector<std::string> words;
        const char* mentions;
    };
    const Case cases[] = {
        {{"--seed", "0"}, "'0'"},
        {{"--seed", "-3"}, "'-3'"},
        {{"--seed", "4294967296"}, "'4294967296'"},
        {{"--seed", "99999999999999999999999"}, "'99999999999999999999999'"},
        {{"--seed", "12x"}, "'12x'"},
        {{"--seed", ""}, "''"},
        {{"--seed", " 5"}, "' 5'"},
        {{"--seed="}, "''"},
        {{"--seed"}, "needs a value"},
        {{"--speed", "3"}, "'--speed'"},
        {{"seed"}, "'seed'"},
        {{"-s"}, "'-s'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : ""));
        CommandLine line;
        EXPECT_EQ(parse(line, c.words), CommandLine::Outcome::error);
        EXPECT_NE(line.error().find(c.mentions), std::string::npos) << line.error();
    }
}

TEST(CommandLine, HelpWinsAndTheUsageNamesEveryOption) {
    for (const char* help : {"--help", "-h"}) {
        CommandLine line;
        EXPECT_EQ(parse(line, {"--seed", "3", help}), CommandLine::Outcome::help);
    }
    CommandLine line;
    const std::string usage = line.usage("orbilon");
    EXPECT_EQ(usage.rfind("usage: orbilon [--seed N]", 0), 0u) << usage;
    EXPECT_NE(usage.find("--help"), std::string::npos);
}

}  // namespace
