/*
 * Builds the message for the base class before the members are set, and keeps file, line and
 * problem apart so a caller need not parse the text.
 */
#include <orbilon/scenario/FileFormatError.h>

namespace orbilon {

namespace {
std::string describe(const std::string& file, int line, const std::string& problem) {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    return text + ": " + problem;
}
}  // namespace

FileFormatError::FileFormatError(const std::string& file, int line, const std::string& problem)
    : std::invalid_argument(describe(file, line, problem)),
      fileName(file),
      lineNumber(line),
      problemText(problem) {}

}  // namespace orbilon
