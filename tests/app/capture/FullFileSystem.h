#pragma once

#include <string>

namespace orbilon {

// Mounts a small tmpfs on a directory, private to this process, for writing
// into until it is full. Inactive where mounting is not permitted.
class FullFileSystem {
public:
    explicit FullFileSystem(const std::string& path);
    ~FullFileSystem();
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    bool active() const { return mounted; }
    // Takes up all the space that is left.
    void fill() const;

private:
    std::string path;
    bool mounted = false;
};

}  // namespace orbilon
