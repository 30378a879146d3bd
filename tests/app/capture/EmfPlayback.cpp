/*
 * Replays the records in file order through a small model of a drawing context: a table of live
 * objects, the selected pen and brush, the fill mode and the current point. Create, select and
 * delete records change that state, and drawing records copy it into a new shape, so a shape is
 * unaffected by what follows it. The whole replay happens in the constructor, and the accessors
 * then read its results. Coordinates are taken as stored, since records that would map or clip
 * them fall to the default case.
 */
#include "app/capture/EmfPlayback.h"

#include <algorithm>
#include <map>

#include <uemf.h>

namespace orbilon {

namespace {

struct GraphicsObject {
    bool isPen;
    std::optional<std::uint32_t> colour;
};

// The file holds red first, so the bytes 10 20 30 (hex) at offset become 0x102030.
std::uint32_t rgb(const EmfFileReader& file, const EmfFileReader::Record& record, std::size_t offset) {
    const auto red = file.valueAt<std::uint8_t>(record, offset);
    const auto green = file.valueAt<std::uint8_t>(record, offset + 1);
    const auto blue = file.valueAt<std::uint8_t>(record, offset + 2);
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
}

// An empty result means the handle is no stock object known here, while a returned object with an
// empty colour is a null pen or brush.
std::optional<GraphicsObject> stockObject(std::uint32_t handle) {
    switch (handle) {
    case U_WHITE_BRUSH: return GraphicsObject{false, 0xFFFFFF};
    case U_BLACK_BRUSH: return GraphicsObject{false, 0x000000};
    case U_NULL_BRUSH: return GraphicsObject{false, std::nullopt};
    case U_WHITE_PEN: return GraphicsObject{true, 0xFFFFFF};
    case U_BLACK_PEN: return GraphicsObject{true, 0x000000};
    case U_NULL_PEN: return GraphicsObject{true, std::nullopt};
    default: return std::nullopt;
    }
}

}  // namespace

EmfPlayback::EmfPlayback(const EmfFileReader& file) {
    std::map<std::uint32_t, GraphicsObject> live;
    // These start values match a fresh GDI device context: black pen, white brush, alternate fill.
    // Each handle and its colour must agree, as deletion checks the handle and shapes take the
    // colour.
    std::uint32_t selectedPen = U_BLACK_PEN;
    std::uint32_t selectedBrush = U_WHITE_BRUSH;
    std::optional<std::uint32_t> pen = 0x000000;
    std::optional<std::uint32_t> brush = 0xFFFFFF;
    bool oddEven = true;
    int x = 0;
    int y = 0;
    // Keeps the first misuse and drops later ones, which may just follow from it.
    auto note = [this](const std::string& text) {
        if (misuse.empty()) {
            misuse = text;
        }
    };
    auto int32At = [&file](const EmfFileReader::Record& r, std::size_t offset) {
        return static_cast<int>(file.valueAt<std::int32_t>(r, offset));
    };

    for (const EmfFileReader::Record& r : file.records()) {
        switch (r.type) {
        case U_EMR_CREATEPEN:
            live[file.valueAt<std::uint32_t>(r, 8)] = {true, file.valueAt<std::uint32_t>(r, 12) == U_PS_NULL
                                                                 ? std::nullopt
                                                                 : std::optional<std::uint32_t>(rgb(file, r, 24))};
            break;
        case U_EMR_CREATEBRUSHINDIRECT:
            live[file.valueAt<std::uint32_t>(r, 8)] = {false, file.valueAt<std::uint32_t>(r, 12) == U_BS_NULL
                                                                  ? std::nullopt
                                                                  : std::optional<std::uint32_t>(rgb(file, r, 16))};
            break;
        case U_EMR_SELECTOBJECT: {
            const std::uint32_t handle = file.valueAt<std::uint32_t>(r, 8);
            // Stock handles resolve before the table because no create record announces them. A
            // deleted handle has left the table, so selecting it again counts as unknown and
            // leaves the current pen and brush in place.
            std::optional<GraphicsObject> object = stockObject(handle);
            if (!object && live.count(handle)) {
                object = live[handle];
            }
            if (!object) {
                note("selected unknown object " + std::to_string(handle));
                break;
            }
            (object->isPen ? selectedPen : selectedBrush) = handle;
            (object->isPen ? pen : brush) = object->colour;
            break;
        }
        case U_EMR_DELETEOBJECT: {
            const std::uint32_t handle = file.valueAt<std::uint32_t>(r, 8);
            if (!live.count(handle)) {
                note("deleted unknown object " + std::to_string(handle));
            } else if (handle == selectedPen || handle == selectedBrush) {
                note("deleted selected object " + std::to_string(handle));
            }
            // The entry goes even when the object was selected. Shapes drawn afterwards still get
            // its colour, because selection copied it.
            live.erase(handle);
            break;
        }
        case U_EMR_SETPOLYFILLMODE:
            oddEven = file.valueAt<std::uint32_t>(r, 8) == U_ALTERNATE;
            break;
        case U_EMR_ELLIPSE:
        case U_EMR_RECTANGLE:
            drawn.push_back({r.type == U_EMR_ELLIPSE ? Kind::ellipse : Kind::rectangle,
                             {int32At(r, 8), int32At(r, 12), int32At(r, 16), int32At(r, 20)},
                             pen,
                             brush,
                             oddEven});
            break;
        case U_EMR_MOVETOEX:
            x = int32At(r, 8);
            y = int32At(r, 12);
            break;
        case U_EMR_LINETO:
            // The segment starts at the current point, which then moves to its end. A move to (0,
            // 0) and lines to (5, 0) and (5, 7) give 0 0 5 0 and 5 0 5 7.
            drawn.push_back({Kind::line, {x, y, int32At(r, 8), int32At(r, 12)}, pen, brush, oddEven});
            x = int32At(r, 8);
            y = int32At(r, 12);
            break;
        case U_EMR_POLYGON16: {
            Shape shape{Kind::polygon, {}, pen, brush, oddEven};
            const std::uint32_t points = file.valueAt<std::uint32_t>(r, 24);
            for (std::uint32_t i = 0; i < points; ++i) {
                // Points are pairs of 16-bit values, 4 bytes each, after the bounds and the count:
                // point 1 has x at 32 and y at 34.
                shape.coordinates.push_back(file.valueAt<std::int16_t>(r, 28 + 4 * i));
                shape.coordinates.push_back(file.valueAt<std::int16_t>(r, 30 + 4 * i));
            }
            drawn.push_back(shape);
            break;
        }
        case U_EMR_POLYGON: {
            Shape shape{Kind::polygon, {}, pen, brush, oddEven};
            const std::uint32_t points = file.valueAt<std::uint32_t>(r, 24);
            for (std::uint32_t i = 0; i < points; ++i) {
                // Here a point takes 8 bytes, so point 1 has x at 36 and y at 40.
                shape.coordinates.push_back(int32At(r, 28 + 8 * i));
                shape.coordinates.push_back(int32At(r, 32 + 8 * i));
            }
            drawn.push_back(shape);
            break;
        }
        default:
            break;
        }
    }
}

std::size_t EmfPlayback::count(Kind kind) const {
    return std::count_if(drawn.begin(), drawn.end(), [kind](const Shape& s) { return s.kind == kind; });
}

}  // namespace orbilon
