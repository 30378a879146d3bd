#pragma once

#include <string>

namespace orbilon {

// A fresh directory under /tmp, removed with its contents on destruction.
// Optionally the process works in it for the directory's lifetime.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(bool enter = false);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return directory; }
    std::string file(const std::string& name) const { return directory + "/" + name; }

private:
    std::string directory;
    std::string previousDirectory;
};

}  // namespace orbilon
