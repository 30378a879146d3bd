#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <hdf5.h>

namespace orbilon {

// The attributes of one HDF5 object (a file's root group or a dataset):
// strings as variable-length UTF-8, whole numbers as unsigned 64 bits.
// Failures throw RecordingError naming the file. Call with an Hdf5Guard held.
class Hdf5Attributes {
public:
    Hdf5Attributes(hid_t object, const std::string& fileName) : object(object), fileName(fileName) {}

    void text(const char* name, const std::string& value) const;
    void texts(const char* name, const std::vector<std::string>& values) const;
    void integer(const char* name, std::uint64_t value) const;
    void integers(const char* name, const std::vector<std::uint64_t>& values) const;
    void number(const char* name, double value) const;

    bool has(const char* name) const;
    // Throw RecordingError when the attribute is missing or of another kind.
    std::string readText(const char* name) const;
    std::vector<std::string> readTexts(const char* name) const;
    std::uint64_t readInteger(const char* name) const;
    std::vector<std::uint64_t> readIntegers(const char* name) const;
    double readNumber(const char* name) const;

private:
    [[noreturn]] void fail(const char* name, const std::string& what) const;
    hid_t openTyped(const char* name, H5T_class_t kind, const char* kindName) const;
    std::vector<std::string> readStrings(const char* name, bool scalar) const;
    void write(const char* name, hid_t fileType, hid_t memoryType, hid_t space, const void* data) const;

    hid_t object;
    std::string fileName;
};

}  // namespace orbilon
