#pragma once

#include <stdexcept>
#include <string>

namespace orbilon {

// A file the scenario layer reads is missing or malformed. The message reads
// "FILE:LINE: PROBLEM" ("FILE: PROBLEM" when no line is at fault). It is an
// invalid_argument because the file is input the caller handed over.
class FileFormatError : public std::invalid_argument {
public:
    // `line` counts from 1; 0 means the file as a whole.
    FileFormatError(const std::string& file, int line, const std::string& problem);

    const std::string& file() const { return fileName; }
    int line() const { return lineNumber; }
    const std::string& problem() const { return problemText; }

private:
    std::string fileName;
    int lineNumber;
    std::string problemText;
};

}  // namespace orbilon
