#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbilon {

// Builds an Enhanced Metafile record by record with libUEMF and writes it to
// a file. Coordinates are pixels of the reference device (100 pixels per
// inch); the picture's frame covers width × height of them. Errors are kept
// as errno values: after the first failure every further record is dropped.
class EmfRecordWriter {
public:
    struct Box {
        std::int32_t left, top, right, bottom;
    };
    struct Point {
        std::int32_t x, y;
    };

    static constexpr std::uint32_t nullPen = 0x80000008;
    static constexpr std::uint32_t nullBrush = 0x80000005;

    // Opens (creates or truncates) the file and writes the header record.
    EmfRecordWriter(const std::string& path, int width, int height);
    ~EmfRecordWriter();
    EmfRecordWriter(const EmfRecordWriter&) = delete;
    EmfRecordWriter& operator=(const EmfRecordWriter&) = delete;

    // True while records can still be added: the file is open and nothing failed.
    bool ok() const;
    int errorNumber() const { return error; }

    std::uint32_t createPen(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int width);
    std::uint32_t createBrush(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    void selectObject(std::uint32_t handle);
    void deleteObject(std::uint32_t handle);
    void setPolygonFillMode(bool oddEven);

    void ellipse(const Box& box);
    void rectangle(const Box& box);
    void line(const Point& from, const Point& to);
    void polygon(const std::vector<Point>& points, const Box& bounds);

    // Ends the metafile, records the drawn bounds in the header and writes
    // everything out. Returns the file's bytes, or nothing on failure.
    std::vector<char> finish(const Box& drawnBounds);

    // Stops writing and closes the file without completing it.
    void abandon();

private:
    void append(char* record);
    void release();

    struct Tracks;
    std::unique_ptr<Tracks> tracks;
    std::string path;
    int error = 0;
};

}  // namespace orbilon
