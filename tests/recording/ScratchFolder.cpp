/*
 * Makes a uniquely named temporary folder, deletes it with its contents on destruction, and reads
 * and writes whole files as raw bytes.
 */
#include "recording/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace orbilon {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbilon-recording-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer with a closing null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    folder = name.data();
}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

bool ScratchFolder::exists(const std::string& path) { return std::filesystem::exists(path); }

// A file that cannot be opened gives an empty string, just like an empty one.
std::string ScratchFolder::contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ScratchFolder::write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace orbilon
