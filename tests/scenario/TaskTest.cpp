/*
 * Holds the lookup of tasks by name to the list of built-in names, checks what the refusals say,
 * and shows that a start which is not drawn leaves the random generator untouched.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/OrbilonWorld.h>
#include <orbilon/scenario/Task.h>
#include "support/Refusal.h"

namespace orbilon {

TEST(TaskTest, BuiltInTasksByName) {
    for (const std::string& name : Task::builtInNames()) {
        const std::unique_ptr<Task> task = Task::named(name);
        EXPECT_EQ(task->name(), name);
        EXPECT_EQ(task->copy()->name(), name);
        EXPECT_EQ(task->bringsScene(), name == "discriminate") << name;
    }
    EXPECT_EQ(Task::builtInNames(), (std::vector<std::string>{"forward", "explore", "discriminate"}));
    // The name differs from a built-in one only in its capital, so the lookup must tell case
    // apart.
    const std::string unknown = refusal([] { Task::named("Forward"); });
    EXPECT_NE(unknown.find("\"Forward\""), std::string::npos) << unknown;
    EXPECT_NE(unknown.find("forward, explore, discriminate"), std::string::npos) << unknown;
    const std::string fixed = refusal([] { Task::named("discriminate", false); });
    EXPECT_NE(fixed.find("fixed start"), std::string::npos) << fixed;
}

// Without a drawn start the forward and explore tasks take nothing from the
// generator.
TEST(TaskTest, FixedStartsDrawNothing) {
    for (const char* name : {"forward", "explore"}) {
        EpisodeRandom used;
        used.seed(7);
        EpisodeRandom fresh;
        fresh.seed(7);
        Task::named(name, false)->drawStart(used, OrbilonWorld::scene());
        // Both generators were seeded with 7, so equal next values mean that drawStart has not
        // moved the first one on.
        EXPECT_EQ(used.next(), fresh.next()) << name;
    }
}

}  // namespace orbilon
