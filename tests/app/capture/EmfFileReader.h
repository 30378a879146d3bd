#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace orbilon {

// Splits an Enhanced Metafile into its records and checks the framing:
// every record at least 8 bytes, a multiple of 4, and inside the file.
class EmfFileReader {
public:
    struct Record {
        std::uint32_t type;
        std::uint32_t size;
        std::size_t offset;
    };

    explicit EmfFileReader(std::vector<char> bytes);

    // Empty when the framing is sound.
    const std::string& framingProblem() const { return problem; }
    const std::vector<Record>& records() const { return all; }
    const std::vector<char>& bytes() const { return contents; }
    std::size_t count(std::uint32_t type) const;
    std::vector<Record> ofType(std::uint32_t type) const;

    // A copy of the record's bytes as a libUEMF record structure.
    template <class T>
    T as(const Record& record) const {
        T value{};
        std::memcpy(&value, contents.data() + record.offset, std::min<std::size_t>(sizeof(T), record.size));
        return value;
    }

    template <class T>
    T valueAt(const Record& record, std::size_t byteOffset) const {
        T value{};
        std::memcpy(&value, contents.data() + record.offset + byteOffset, sizeof(T));
        return value;
    }

private:
    std::vector<char> contents;
    std::vector<Record> all;
    std::string problem;
};

}  // namespace orbilon
