/*
 * Walks a byte buffer once, in the constructor, as a chain of records in which each size field
 * says where the next record begins. Parsing stops at the first bad record, so the queries then
 * see just the records before it.
 */
#include "app/capture/EmfFileReader.h"

#include <algorithm>

namespace orbilon {

EmfFileReader::EmfFileReader(std::vector<char> bytes) : contents(std::move(bytes)) {
    std::size_t offset = 0;
    while (offset < contents.size()) {
        if (contents.size() - offset < 8) {
            problem = "truncated record at " + std::to_string(offset);
            return;
        }
        Record record{};
        std::memcpy(&record.type, contents.data() + offset, 4);
        std::memcpy(&record.size, contents.data() + offset + 4, 4);
        record.offset = offset;
        // A size of 0 would leave offset unmoved and loop forever. Comparing with the bytes that
        // remain, not with offset plus size, keeps the sum from overflowing.
        if (record.size < 8 || record.size % 4 != 0 || record.size > contents.size() - offset) {
            problem = "record of type " + std::to_string(record.type) + " at " + std::to_string(offset) +
                      " has size " + std::to_string(record.size);
            return;
        }
        all.push_back(record);
        offset += record.size;
    }
}

std::size_t EmfFileReader::count(std::uint32_t type) const {
    return std::count_if(all.begin(), all.end(), [type](const Record& r) { return r.type == type; });
}

std::vector<EmfFileReader::Record> EmfFileReader::ofType(std::uint32_t type) const {
    std::vector<Record> found;
    std::copy_if(all.begin(), all.end(), std::back_inserter(found), [type](const Record& r) { return r.type == type; });
    return found;
}

}  // namespace orbilon
