#pragma once

#include <string>

namespace orbilon {

// Makes a directory read-only through a bind mount private to this process:
// unlike a chmod, this stops root too. Inactive where mounting is not
// permitted.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const std::string& path);
    ~ReadOnlyDirectory();
    ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
    ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

    bool active() const { return readOnly; }

private:
    std::string path;
    bool mounted = false;
    bool readOnly = false;
};

}  // namespace orbilon
