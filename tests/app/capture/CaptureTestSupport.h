#pragma once

#include <string>
#include <vector>

class wxImage;

namespace orbilon {

std::vector<char> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::string& contents);

struct CommandResult {
    int exitStatus;       // -1 when the command could not be run or timed out
    std::string output;   // standard output, and standard error after it
};

// Runs a shell command to completion.
CommandResult runShell(const std::string& command);

// Runs a program while dispatching toolkit events, so that this process can
// answer it (the X clipboard is served from the owner's event loop).
CommandResult runServingEvents(const std::vector<std::string>& arguments, double timeoutSeconds = 10);

// Fraction of the pixels inked (not white) in either picture that find no
// pixel of nearly the same colour within `radius` pixels in the other one.
double unmatchedInkFraction(const wxImage& first, const wxImage& second, int radius);

}  // namespace orbilon
