#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <orbilon/scenario/Lesion.h>
#include <orbilon/scenario/ParametricController.h>
#include <orbilon/scenario/SceneFile.h>
#include <orbilon/scenario/Task.h>

namespace orbilon {

// The program's options, read before the toolkit starts so that --help and
// every mistake are answered without a display. Each option is one entry of
// a table: adding one is adding an entry and the field it fills.
class Replay;

class CommandLine {
public:
    enum class Outcome { run, help, error };

    // Status for a command line that cannot be run.
    static constexpr int usageStatus = 2;

    CommandLine();
    ~CommandLine();
    // The options' handlers refer to this object.
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // argv[0] is the program's name; the rest are options.
    Outcome parse(int argc, const char* const* argv);

    // The text of --help, for the program's name.
    std::string usage(const std::string& program) const;
    // Why the last parse failed.
    const std::string& error() const { return failure; }

    // Seed of the agent's random walk (1 to 2^32 - 1), or with --task of the
    // episode (0 to 2^64 - 1, as an environment's reset takes it); none:
    // seeded from the clock.
    const std::optional<std::uint64_t>& seed() const { return seedValue; }
    // The agent's controller from --controller FILE, of any kind, with the
    // lesion already set; null: the random walk.
    const ParametricController* controller() const { return controllerValue.get(); }
    const std::string& controllerPath() const { return controllerFileName; }
    // The scene from --scene FILE; none: the program's own scene.
    const std::optional<SceneFile>& scene() const { return sceneValue; }
    const std::string& scenePath() const { return sceneFileName; }
    // The task from --task NAME, one episode of which the window shows;
    // null: none.
    const Task* task() const { return taskValue.get(); }
    // The recorded run from --replay FILE, opened and checked; null: none.
    // The program takes it over.
    std::unique_ptr<Replay> takeReplay();
    bool replays() const { return replayValue != nullptr; }
    // What --lesion and --clamp keep from the controller.
    const Lesion& lesion() const { return lesionValue; }

private:
    struct Option {
        std::string name;      // with its dashes, e.g. "--seed"
        std::string argument;  // the value's name in the usage; empty: takes none
        std::string help;
        // Takes the value; false with `failure` set when it is not acceptable.
        std::function<bool(const std::string& value)> take;
    };

    bool takeSeed(const std::string& value);
    bool takeController(const std::string& path);
    bool takeScene(const std::string& path);
    bool takeTask(const std::string& name);
    bool takeReplay(const std::string& path);
    // Once every option is in: a replay takes no other.
    bool settleReplay();
    // Once every option is in: whether the task takes the scene.
    bool settleTask();
    bool takeLesion(const std::string& list);
    bool takeClamps(const std::string& list);
    // Once every option is in: whether the controller has the clamped neurons.
    bool settleLesion();
    // Once every option is in: whether the seed is one for a walk, or a task's.
    bool settleSeed();

    std::vector<Option> options;
    std::string failure;
    std::optional<std::uint64_t> seedValue;
    std::string seedText;  // as given, for a refusal once the task is known
    std::unique_ptr<ParametricController> controllerValue;
    std::string controllerFileName;
    std::optional<SceneFile> sceneValue;
    std::string sceneFileName;
    std::unique_ptr<Task> taskValue;
    std::unique_ptr<Replay> replayValue;
    // The options given, in order, by name.
    std::vector<std::string> given;
    std::vector<int> heldInputs;
    std::vector<Lesion::Clamp> clamps;
    Lesion lesionValue;
};

}  // namespace orbilon
