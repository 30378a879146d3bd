#pragma once

#include <string>

namespace orbilon {

// A fresh folder under the system's temporary folder, removed with what it
// holds when the test ends.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string file(const std::string& name) const { return folder + "/" + name; }

    static bool exists(const std::string& path);
    static std::string contents(const std::string& path);
    static void write(const std::string& path, const std::string& text);

private:
    std::string folder;
};

}  // namespace orbilon
