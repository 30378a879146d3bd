/*
 * Creates a uniquely named directory, optionally makes it the working directory, and undoes both
 * on destruction.
 */
#include "app/capture/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace orbilon {

TemporaryDirectory::TemporaryDirectory(bool enter) {
    std::string pattern = "/tmp/orbilon-capture-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    directory = buffer.data();
    if (enter) {
        previousDirectory = std::filesystem::current_path().string();
        std::filesystem::current_path(directory);
    }
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The process leaves the directory before it is removed. The error_code overloads report
    // failures without throwing from the destructor.
    if (!previousDirectory.empty()) {
        std::filesystem::current_path(previousDirectory, ignored);
    }
    std::filesystem::remove_all(directory, ignored);
}

}  // namespace orbilon
