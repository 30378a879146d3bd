#pragma once

#include <memory>
#include <string>
#include <vector>

#include <orbilon/math/Vector2.h>
#include <orbilon/scenario/EpisodeStart.h>

namespace orbilon {

class Agent;
class EpisodeRandom;
class SceneFile;
class World;

// What a task tells of an episode once it has ended.
struct TaskOutcome {
    bool judged = false;   // whether the task decides success at all
    bool success = false;  // only when judged
    std::string object;    // what the trial was about ("disc", "capsule"); may be empty
};

// The agent's midpoint and forward direction before a step.
struct StepStart {
    Vector2 midpoint;
    Vector2 heading;
};

// A task decides an episode's start (from the episode's generator), the
// reward of each step, when the episode ends and what it reports then. A
// task object holds one episode's memory; copy() gives a fresh one.
class Task {
public:
    virtual ~Task();
    virtual std::unique_ptr<Task> copy() const = 0;
    virtual std::string name() const = 0;

    // A task that places every body itself takes no scene of the user's.
    virtual bool bringsScene() const { return false; }
    // The start of an episode in `scene` (ignored when the task brings its
    // own), drawn from `random`.
    virtual EpisodeStart drawStart(EpisodeRandom& random, const SceneFile& scene) const = 0;
    // The episode begins in `world`, built from `start`.
    virtual void begin(const EpisodeStart& start, const World& world, const Agent& agent) = 0;
    // The reward of the step just taken.
    virtual double reward(const World& world, const Agent& agent, const StepStart& before) = 0;
    // Whether the episode has ended by the task's own rule.
    virtual bool terminated() const { return false; }
    virtual TaskOutcome outcome() const { return {}; }

    // The built-in tasks by name; throws std::invalid_argument naming the
    // known ones, or when a task that draws every start is asked for a
    // fixed one.
    static std::unique_ptr<Task> named(const std::string& name, bool randomizeStart = true);
    static const std::vector<std::string>& builtInNames();
};

}  // namespace orbilon
