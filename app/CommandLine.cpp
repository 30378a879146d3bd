/*
 * Turns the words of the command line into settled options, or into a reason why they cannot be
 * used. The constructor fills a table of options; parse() looks each name up there and calls the
 * entry's handler, which judges its own value alone and stores it. What depends on several options
 * together waits for the settle methods, which run once every word is read, so that options may
 * come in any order. A refusal is written to failure and ends the parse.
 */
#include <orbilon/app/CommandLine.h>

#include <exception>

#include <orbilon/app/Replay.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/scenario/EpisodeRandom.h>
#include <orbilon/scenario/EpisodeStart.h>
#include <limits>
#include <stdexcept>

namespace orbilon {

namespace {

const char* const helpOption = "--help";
const char* const shortHelpOption = "-h";

// A plain decimal number, no sign, no spaces, at most `max`.
bool parseDecimal(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    // Without this an empty text, as from "--seed=", would skip the loop and count as 0.
    if (text.empty()) return false;
    std::uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow wraps unnoticed. With max
        // 18446744073709551615 and result 1844674407370955161, a last digit 5 gives the bound
        // 1844674407370955161 and passes; a 6 gives 1844674407370955160 and is refused. Needs max
        // to be at least 9, or max - digit could wrap.
        if (result > (max - digit) / 10) return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

}  // namespace

// The order here is the order in usage(), and a line break in a help text starts a new indented
// line there. A second field that is not empty makes parse() demand a value.
CommandLine::CommandLine() {
    options.push_back({"--seed", "N",
                       "seed the agent's random walk with N (1 to 4294967295), for a\n"
                       "repeatable run; without it the walk is seeded from the clock; with\n"
                       "--task, the episode's seed (0 to 18446744073709551615, as\n"
                       "orbilon.Env's reset takes it; a walk then takes N modulo 2^32)",
                       [this](const std::string& value) { return takeSeed(value); }});
    options.push_back({"--controller", "FILE",
                       "let the agent decide with the controller in FILE, linear or\n"
                       "recurrent (docs/controller-format.md), instead of the random walk",
                       [this](const std::string& value) { return takeController(value); }});
    options.push_back({"--scene", "FILE",
                       "run the scene in FILE (docs/scene-format.md) instead of the\n"
                       "program's own; every agent decides with the controller, or walks\n"
                       "with a seed of its own (agent i: N + i * 2654435769 modulo 2^32)",
                       [this](const std::string& value) { return takeScene(value); }});
    options.push_back({"--task", "NAME",
                       "show one episode of a task: forward, explore or discriminate,\n"
                       "its start drawn from --seed N; the window pauses at its end and\n"
                       "the status bar tells the outcome; Reset shows it again",
                       [this](const std::string& value) { return takeTask(value); }});
    options.push_back({"--replay", "FILE",
                       "show the run recorded in FILE (Scene > Record...) as it was, with\n"
                       "a timeline: Space plays and pauses, Left and Right go a recorded\n"
                       "step back and on; nothing is simulated; takes no other option",
                       [this](const std::string& value) { return takeReplay(value); }});
    options.push_back({"--lesion", "LIST",
                       "hold these inputs at 0 for the controller (the agent still senses\n"
                       "them): eyes, left-eye, right-eye, touch, left-touch, right-touch,\n"
                       "axis, push, left-push, right-push or input indices 0 to 34,\n"
                       "comma-separated, e.g. eyes,30; Display > Lesion changes it",
                       [this](const std::string& value) { return takeLesion(value); }});
    options.push_back({"--clamp", "LIST",
                       "hold the firing of these neurons of the controller: 3 (at 0) or\n"
                       "3=0.5 (at a value in [0, 1]), comma-separated, e.g. 3,5=0.5; only\n"
                       "for a controller with neurons",
                       [this](const std::string& value) { return takeClamps(value); }});
}

bool CommandLine::takeController(const std::string& path) {
    try {
        controllerValue = ParametricController::load(path);
    } catch (const std::exception& e) {
        // Drops what an earlier --controller may have loaded, so that controller() is null after a
        // failure.
        controllerValue.reset();
        failure = std::string("--controller: ") + e.what();
        return false;
    }
    controllerFileName = path;
    return true;
}

bool CommandLine::takeScene(const std::string& path) {
    try {
        sceneValue = SceneFile::load(path);
    } catch (const std::exception& e) {
        sceneValue.reset();
        failure = std::string("--scene: ") + e.what();
        return false;
    }
    sceneFileName = path;
    return true;
}

bool CommandLine::takeReplay(const std::string& path) {
    try {
        replayValue = std::make_unique<Replay>(path);
    } catch (const RecordingError& e) {
        replayValue.reset();
        failure = std::string("--replay: ") + e.what();
        return false;
    }
    return true;
}

// Goes by the names in given, not by the fields filled, so an option counts whatever its value
// was. Two --replay options pass, and the later file replaces the earlier.
bool CommandLine::settleReplay() {
    if (!replayValue) return true;
    for (const std::string& name : given) {
        if (name != "--replay") {
            failure = "--replay shows a recorded run as it was: it takes no " + name;
            return false;
        }
    }
    return true;
}

bool CommandLine::takeTask(const std::string& name) {
    try {
        taskValue = Task::named(name);
    } catch (const std::invalid_argument& e) {
        taskValue.reset();
        failure = std::string("--task: ") + e.what();
        return false;
    }
    return true;
}

bool CommandLine::settleTask() {
    if (!taskValue || !sceneValue) return true;
    if (taskValue->bringsScene()) {
        failure = "--task " + taskValue->name() + " places every body itself: it takes no --scene";
        return false;
    }
    // A task's episode starts from a scene it can draw a start in.
    try {
        // A trial draw: the start is thrown away, and what counts is whether drawStart() throws.
        // The generator is local and its seed fixed, so the verdict does not depend on --seed.
        EpisodeRandom random;
        random.seed(1);
        taskValue->drawStart(random, *sceneValue);
    } catch (const std::invalid_argument& e) {
        failure = "--scene: " + sceneFileName + ": " + e.what() + " (for --task " + taskValue->name() + ")";
        return false;
    }
    return true;
}

// A repeated --lesion replaces the earlier list instead of adding to it. The controller may not be
// loaded yet, so settleLesion() applies the inputs later.
bool CommandLine::takeLesion(const std::string& list) {
    try {
        heldInputs = Lesion::parseInputs(list);
    } catch (const std::invalid_argument& e) {
        failure = std::string("--lesion: ") + e.what();
        return false;
    }
    return true;
}

bool CommandLine::takeClamps(const std::string& list) {
    try {
        clamps = Lesion::parseClamps(list);
    } catch (const std::invalid_argument& e) {
        failure = std::string("--clamp: ") + e.what();
        return false;
    }
    return true;
}

// --clamp may come before --controller: the clamps meet the controller here.
bool CommandLine::settleLesion() {
    const Lesion lesion(heldInputs, clamps);
    // Held inputs without a controller are accepted and still end up in lesionValue; only clamps
    // are refused.
    if (!controllerValue) {
        if (!clamps.empty()) {
            failure = "--clamp: the random walk has no neurons to clamp; give a --controller FILE "
                      "whose controller has neurons";
            return false;
        }
    } else {
        try {
            controllerValue->setLesion(lesion);
        } catch (const std::invalid_argument& e) {
            failure = "--clamp: " + controllerFileName + " (" + controllerValue->kind() + "): " + e.what();
            return false;
        }
    }
    lesionValue = lesion;
    return true;
}

namespace {
std::string seedRefusal(const std::string& value) {
    return "--seed needs a whole number from 1 to 4294967295 (with --task, from 0 to "
           "18446744073709551615), not '" + value + "'";
}
}  // namespace

// Lets the whole 64-bit range through, because a --task may still follow; settleSeed() narrows it
// when none did.
bool CommandLine::takeSeed(const std::string& value) {
    std::uint64_t number = 0;
    if (!parseDecimal(value, std::numeric_limits<std::uint64_t>::max(), number)) {
        failure = seedRefusal(value);
        return false;
    }
    seedValue = number;
    seedText = value;
    return true;
}

// A walk's seed is 32 bits and 0 means the clock; an episode's is any.
bool CommandLine::settleSeed() {
    if (!seedValue || taskValue) return true;
    // Without a task 4294967295 passes, while 0 and 4294967296 are refused. The refusal quotes
    // seedText, the seed as it was typed.
    if (*seedValue != 0 && *seedValue <= std::numeric_limits<std::uint32_t>::max()) return true;
    failure = seedRefusal(seedText);
    return false;
}

// Defined here because the header only declares Replay, and destroying its unique_ptr needs the
// complete type.
CommandLine::~CommandLine() = default;

// Gives the recording away: afterwards replays() is false and a second call returns null.
std::unique_ptr<Replay> CommandLine::takeReplay() { return std::move(replayValue); }

CommandLine::Outcome CommandLine::parse(int argc, const char* const* argv) {
    failure.clear();
    given.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Answered at once: later words are not read and no settle method runs. A mistake in an
        // earlier word has already ended the parse.
        if (word == helpOption || word == shortHelpOption) {
            return Outcome::help;
        }
        // "--name value" or "--name=value".
        const std::string::size_type equals = word.find('=');
        // Cut at the first '=' only, so "--clamp=3=0.5" gives the name --clamp and the value
        // 3=0.5. Without an '=' the position is npos and substr() keeps the whole word.
        const std::string name = word.substr(0, equals);
        const Option* option = nullptr;
        for (const Option& candidate : options) {
            if (candidate.name == name) option = &candidate;
        }
        if (option == nullptr) {
            failure = "unknown option '" + word + "'";
            return Outcome::error;
        }
        given.push_back(name);
        if (option->argument.empty()) {
            if (equals != std::string::npos) {
                failure = name + " takes no value";
                return Outcome::error;
            }
            if (!option->take("")) return Outcome::error;
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < argc) {
            // Takes the next word whatever it looks like, even one with dashes, and steps over it
            // so that the loop does not read it as an option.
            value = argv[++i];
        } else {
            failure = name + " needs a value (" + option->argument + ")";
            return Outcome::error;
        }
        if (!option->take(value)) return Outcome::error;
    }
    // The chain stops at the first refusal, so failure keeps that one's reason. The replay comes
    // first, so a forbidden companion is named before other combinations are judged.
    return settleReplay() && settleLesion() && settleTask() && settleSeed() ? Outcome::run : Outcome::error;
}

std::string CommandLine::usage(const std::string& program) const {
    std::string text = "usage: " + program;
    for (const Option& option : options) {
        text += " [" + option.name + (option.argument.empty() ? "" : " " + option.argument) + "]";
    }
    text += "\n\nOrbilon: a small creature in a box, with a window to watch and drag it.\n\n"
            "options:\n";
    for (const Option& option : options) {
        std::string head = "  " + option.name;
        if (!option.argument.empty()) head += " " + option.argument;
        text += head + "\n";
        std::string::size_type start = 0;
        while (start <= option.help.size()) {
            const std::string::size_type end = option.help.find('\n', start);
            text += "      " + option.help.substr(start, end - start) + "\n";
            // On the last line end is npos: substr() above has stopped at the end of the text, and
            // going on would wrap npos + 1 to 0 and print the help again without end.
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    text += "  " + std::string(helpOption) + ", " + shortHelpOption + "\n      show this text and exit\n";
    return text;
}

}  // namespace orbilon
