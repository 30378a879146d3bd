/*
 * Turns the program's arguments into a seed, a controller or a failure text by looking up each
 * word in a table of options. The constructor fills that table and both parse() and usage() read
 * it, so what is accepted and what the help lists stay in step. parse() hands a value to the
 * entry's handler, which stores the result, or sets the failure and returns false to end the
 * parse. Results stored before a later mistake remain, so the outcome has to be checked first.
 */
#include <orbilon/app/CommandLine.h>

#include <limits>

#include <orbilon/scenario/FileFormatError.h>

namespace orbilon {

namespace {

const char* const helpOption = "--help";
const char* const shortHelpOption = "-h";

// A plain decimal number, no sign, no spaces, at most `max`.
bool parseDecimal(const std::string& text, std::uint64_t max, std::uint64_t& value) {
    if (text.empty()) return false;
    std::uint64_t result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so that the result can neither pass max nor wrap round. With
        // max 4294967295 and result 429496729, a digit 5 gives the limit 429496729 and passes; a 6
        // gives 429496728 and is refused. The subtraction needs a max of at least 9.
        if (result > (max - digit) / 10) return false;
        result = result * 10 + digit;
    }
    value = result;
    return true;
}

}  // namespace

CommandLine::CommandLine() {
    options.push_back({"--seed", "N",
                       "seed the agent's random walk with N (1 to 4294967295), for a\n"
                       "repeatable run; without it the walk is seeded from the clock",
                       [this](const std::string& value) { return takeSeed(value); }});
    options.push_back({"--controller", "FILE",
                       "let the agent decide with the linear controller in FILE\n"
                       "(docs/controller-format.md) instead of the random walk",
                       [this](const std::string& value) { return takeController(value); }});
}

bool CommandLine::takeController(const std::string& path) {
    try {
        // When load() throws, the assignment does not happen and an earlier controller stays.
        // Exceptions of other types leave through parse().
        controllerValue = LinearController::load(path);
    } catch (const FileFormatError& e) {
        failure = std::string("--controller: ") + e.what();
        return false;
    }
    return true;
}

bool CommandLine::takeSeed(const std::string& value) {
    std::uint64_t number = 0;
    // The limit is the largest 32-bit value, so the cast below loses nothing. Empty text, as in
    // "--seed=", is refused here too.
    if (!parseDecimal(value, std::numeric_limits<std::uint32_t>::max(), number) || number == 0) {
        failure = "--seed needs a whole number from 1 to 4294967295, not '" + value + "'";
        return false;
    }
    seedValue = static_cast<std::uint32_t>(number);
    return true;
}

CommandLine::Outcome CommandLine::parse(int argc, const char* const* argv) {
    failure.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // Words after this one are not read, so a mistake behind --help goes unreported, while one
        // before it has already ended the parse.
        if (word == helpOption || word == shortHelpOption) {
            return Outcome::help;
        }
        // "--name value" or "--name=value".
        const std::string::size_type equals = word.find('=');
        // Without an equals sign the count is npos and the whole word is the name. Only the first
        // one splits: "--controller=a=b" has the value "a=b".
        const std::string name = word.substr(0, equals);
        const Option* option = nullptr;
        for (const Option& candidate : options) {
            if (candidate.name == name) option = &candidate;
        }
        if (option == nullptr) {
            failure = "unknown option '" + word + "'";
            return Outcome::error;
        }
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
            // The next word is taken whatever it looks like, and the loop skips it: in "--seed
            // --help" the value is "--help", which takeSeed() refuses.
            value = argv[++i];
        } else {
            failure = name + " needs a value (" + option->argument + ")";
            return Outcome::error;
        }
        if (!option->take(value)) return Outcome::error;
    }
    return Outcome::run;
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
            // On the last line end is npos, and substr() cuts the oversized count at the end of
            // the text.
            text += "      " + option.help.substr(start, end - start) + "\n";
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    text += "  " + std::string(helpOption) + ", " + shortHelpOption + "\n      show this text and exit\n";
    return text;
}

}  // namespace orbilon
