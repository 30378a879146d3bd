/*
 * Turns drawing calls into libUEMF records, which collect in a memory buffer until finish() writes
 * them to the file. The constructor opens the file, creates the handle table and adds the header;
 * after that each record passes through append(), which drops it once `error` is set. A caller
 * creates and selects pens and brushes before the shapes that use them, then ends with finish() or
 * abandon(). Both let go of the library's objects through release(), as does the destructor.
 */
#include <orbilon/app/EmfRecordWriter.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <sys/stat.h>

#include <uemf.h>

namespace orbilon {

namespace {

// The reference device: 100 pixels per inch, so a pixel is exactly 0.254 mm
// and every length below is a whole number in the header's units.
constexpr int referenceWidthPixels = 2000;
constexpr int referenceHeightPixels = 1500;
// Tied to the pixel sizes: 2000 × 0.254 mm = 508 mm and 1500 × 0.254 mm = 381 mm. Change one and
// its partner must follow.
constexpr int referenceWidthMillimetres = 508;
constexpr int referenceHeightMillimetres = 381;
constexpr int hundredthsOfMillimetrePerTenPixels = 254;

constexpr std::uint32_t initialBufferBytes = 16384;
constexpr std::uint32_t bufferGrowthBytes = 16384;
constexpr std::uint32_t initialHandles = 32;

U_RECTL toRectl(const EmfRecordWriter::Box& box) {
    U_RECTL rect;
    rect.left = box.left;
    rect.top = box.top;
    rect.right = box.right;
    rect.bottom = box.bottom;
    return rect;
}

// Converts pixels to hundredths of a millimetre, multiplying first to keep the precision: 600
// pixels give 600 × 254 / 10 = 15240, or 152.4 mm. A remainder is cut off, so 601 gives 15265.
U_RECTL frameFor(int width, int height) {
    return toRectl({0, 0, width * hundredthsOfMillimetrePerTenPixels / 10,
                    height * hundredthsOfMillimetrePerTenPixels / 10});
}

// The limits themselves, -32768 and 32767, still fit. A single coordinate beyond them makes the
// whole list fail.
bool fitsSixteenBits(const std::vector<EmfRecordWriter::Point>& points) {
    for (const EmfRecordWriter::Point& p : points) {
        if (p.x < std::numeric_limits<std::int16_t>::min() || p.x > std::numeric_limits<std::int16_t>::max() ||
            p.y < std::numeric_limits<std::int16_t>::min() || p.y > std::numeric_limits<std::int16_t>::max()) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The library's raw pointers. Null means not held, which ok() and release() rely on.
struct EmfRecordWriter::Tracks {
    EMFTRACK* file = nullptr;
    EMFHANDLES* handles = nullptr;
};

EmfRecordWriter::EmfRecordWriter(const std::string& path, int width, int height)
    : tracks(new Tracks), path(path) {
    // Cleared so that a stale value is not taken for this failure; if the library leaves it at 0,
    // EIO stands in.
    errno = 0;
    if (emf_start(path.c_str(), initialBufferBytes, bufferGrowthBytes, &tracks->file) != 0) {
        tracks->file = nullptr;
        error = errno != 0 ? errno : EIO;
        return;
    }
    if (emf_htable_create(initialHandles, initialHandles, &tracks->handles) != 0) {
        tracks->handles = nullptr;
        // The file is open at this point; the error alone makes ok() false, and release() closes
        // the file later.
        error = ENOMEM;
        return;
    }
    // The bounds are provisional: finish() stores what was really drawn.
    append(U_EMRHEADER_set(frameFor(width, height), frameFor(width, height), nullptr, 0, nullptr,
                           sizel_set(referenceWidthPixels, referenceHeightPixels),
                           sizel_set(referenceWidthMillimetres, referenceHeightMillimetres), 0));
}

bool EmfRecordWriter::ok() const {
    // Both tests are needed: after a successful finish() the error is still 0, but the file is
    // gone.
    return error == 0 && tracks->file != nullptr;
}

EmfRecordWriter::~EmfRecordWriter() {
    release();
}

// Takes ownership of the record: it is freed here when dropped, and U_REC_FREE hands it to the
// library otherwise. A null record means that building it failed and counts as out of memory.
void EmfRecordWriter::append(char* record) {
    if (!ok()) {
        std::free(record);
        return;
    }
    if (record == nullptr || emf_append(reinterpret_cast<U_ENHMETARECORD*>(record), tracks->file, U_REC_FREE) != 0) {
        error = ENOMEM;
    }
}

std::uint32_t EmfRecordWriter::createPen(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int width) {
    std::uint32_t handle = 0;
    // Checked before the record is built, because the handle table may be null after a failure.
    // The caller then gets 0, which deleteObject() ignores.
    if (!ok()) {
        return handle;
    }
    U_POINT penWidth;
    // A logical pen takes its width from x alone; y is unused.
    penWidth.x = width;
    penWidth.y = 0;
    append(createpen_set(&handle, tracks->handles, logpen_set(U_PS_SOLID, penWidth, colorref3_set(red, green, blue))));
    return handle;
}

std::uint32_t EmfRecordWriter::createBrush(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    std::uint32_t handle = 0;
    if (!ok()) {
        return handle;
    }
    // The handle is filled in while the record is built, before append() can fail, so ok() and not
    // the handle tells whether the brush was stored.
    append(createbrushindirect_set(&handle, tracks->handles,
                                   logbrush_set(U_BS_SOLID, colorref3_set(red, green, blue), U_HS_SOLIDCLR)));
    return handle;
}

void EmfRecordWriter::selectObject(std::uint32_t handle) {
    if (!ok()) {
        return;
    }
    // Stock objects such as nullPen and nullBrush are marked by this bit and have no entry in the
    // handle table, so they need the plain record.
    if (handle & U_STOCK_OBJECT) {
        append(U_EMRSELECTOBJECT_set(handle));
    } else {
        append(selectobject_set(handle, tracks->handles));
    }
}

void EmfRecordWriter::deleteObject(std::uint32_t handle) {
    if (!ok() || handle == 0 || (handle & U_STOCK_OBJECT)) {
        return;
    }
    // The library is given the address of the local copy, so the caller's own variable keeps the
    // old number and must not be used again.
    append(deleteobject_set(&handle, tracks->handles));
}

// The mode is state of the metafile: it holds for the polygons that follow until it is set again.
void EmfRecordWriter::setPolygonFillMode(bool oddEven) {
    append(U_EMRSETPOLYFILLMODE_set(oddEven ? U_ALTERNATE : U_WINDING));
}

void EmfRecordWriter::ellipse(const Box& box) {
    append(U_EMRELLIPSE_set(toRectl(box)));
}

void EmfRecordWriter::rectangle(const Box& box) {
    append(U_EMRRECTANGLE_set(toRectl(box)));
}

void EmfRecordWriter::line(const Point& from, const Point& to) {
    // A line record carries only its end point, so the current position has to be moved to the
    // start first.
    append(U_EMRMOVETOEX_set(point32_set(from.x, from.y)));
    append(U_EMRLINETO_set(point32_set(to.x, to.y)));
}

void EmfRecordWriter::polygon(const std::vector<Point>& points, const Box& bounds) {
    if (!ok() || points.empty()) {
        return;
    }
    // The small form takes 4 bytes a point instead of 8. A point at x = 40000 sends the whole
    // polygon to the 32-bit form.
    if (fitsSixteenBits(points)) {
        std::vector<U_POINT16> small(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            small[i].x = static_cast<std::int16_t>(points[i].x);
            small[i].y = static_cast<std::int16_t>(points[i].y);
        }
        append(U_EMRPOLYGON16_set(toRectl(bounds), small.size(), small.data()));
    } else {
        std::vector<U_POINTL> large(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            large[i] = point32_set(points[i].x, points[i].y);
        }
        append(U_EMRPOLYGON_set(toRectl(bounds), large.size(), large.data()));
    }
}

std::vector<char> EmfRecordWriter::finish(const Box& drawnBounds) {
    std::vector<char> bytes;
    if (ok()) {
        append(U_EMREOF_set(0, nullptr, tracks->file));
    }
    // Asked again because adding the end record may itself have failed.
    if (!ok()) {
        abandon();
        return bytes;
    }
    // The header is the first record, at the start of the buffer, and can be changed only until
    // emf_finish() writes the buffer out.
    reinterpret_cast<U_EMRHEADER*>(tracks->file->buf)->rclBounds = toRectl(drawnBounds);
    errno = 0;
    if (emf_finish(tracks->file, tracks->handles) != 0) {
        error = errno != 0 ? errno : EIO;
        abandon();
        return bytes;
    }
    // The library does not check closing the file, where a full disc shows.
    struct stat written;
    if (stat(path.c_str(), &written) != 0) {
        error = errno;
        abandon();
        return bytes;
    }
    // Compared while the buffer still exists, since release() frees it together with its `used`
    // count.
    if (static_cast<std::size_t>(written.st_size) != tracks->file->used) {
        error = ENOSPC;
        abandon();
        return bytes;
    }
    // Copied before release() for the same reason.
    bytes.assign(tracks->file->buf, tracks->file->buf + tracks->file->used);
    release();
    return bytes;
}

void EmfRecordWriter::abandon() {
    release();
    // An earlier error is kept, as it tells the real cause; ECANCELED only makes ok() stay false.
    if (error == 0) {
        error = ECANCELED;
    }
}

// Can be called repeatedly: each pointer is nulled once freed, so the destructor finds nothing
// left to do after finish() or abandon().
void EmfRecordWriter::release() {
    if (tracks->file != nullptr) {
        if (tracks->file->fp != nullptr) {
            std::fclose(tracks->file->fp);
            tracks->file->fp = nullptr;
        }
        emf_free(&tracks->file);
        tracks->file = nullptr;
    }
    if (tracks->handles != nullptr) {
        emf_htable_free(&tracks->handles);
        tracks->handles = nullptr;
    }
}

}  // namespace orbilon
