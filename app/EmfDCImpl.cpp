/*
 * Translates wxDC drawing calls into metafile records through an EmfRecordWriter. Each shape is
 * mapped to device units, written, and added to a running bounding box that close() passes to the
 * writer at the end. Pens and brushes are writer handles that must follow m_pen and m_brush, so a
 * change goes through selectPen() or selectBrush(). The writer's existence marks the open state:
 * close() destroys it, after which drawing calls do nothing and the destructor has no temporary
 * file left to remove.
 */
#include <orbilon/app/EmfDCImpl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include <wx/log.h>

#include <orbilon/app/EmfDC.h>
#include <orbilon/app/EmfMetafile.h>
#include <orbilon/app/EmfRecordWriter.h>

namespace orbilon {

namespace {

constexpr int referencePixelsPerInch = 100;
constexpr double millimetresPerInch = 25.4;

// The process id keeps two running programs from writing the same temporary file: capture.wmf in
// process 1234 becomes capture.wmf.1234.tmp. Staying in the target's directory lets rename() work,
// as it cannot cross file systems.
wxString temporaryNameFor(const wxString& fileName) {
    return wxString::Format("%s.%ld.tmp", fileName, static_cast<long>(getpid()));
}

std::string fileSystemName(const wxString& name) {
    return std::string(name.fn_str());
}

}  // namespace

// The writer is opened with the member temporaryName, so that member must stay declared before
// writer in the class.
EmfDCImpl::EmfDCImpl(EmfDC* owner, const wxString& fileName, int width, int height)
    : wxDCImpl(owner),
      targetName(fileName),
      temporaryName(temporaryNameFor(fileName)),
      width(width),
      height(height),
      writer(new EmfRecordWriter(fileSystemName(temporaryName), width, height)) {
    // The defaults of a fresh metafile device context.
    m_pen = *wxBLACK_PEN;
    m_brush = *wxWHITE_BRUSH;
    m_backgroundBrush = *wxWHITE_BRUSH;
    m_ok = writer->ok();
    if (!m_ok) {
        fail(writer->errorNumber());
        return;
    }
    writer->setPolygonFillMode(true);
    // Mirrors the mode just recorded, so that DoDrawPolygon() writes a new one only when it
    // changes.
    polygonFillMode = wxODDEVEN_RULE;
    selectPen();
    selectBrush();
}

EmfDCImpl::~EmfDCImpl() {
    // A writer still present means close() was never called: the unfinished recording is dropped
    // and the target is not touched.
    if (writer) {
        writer->abandon();
        std::remove(fileSystemName(temporaryName).c_str());
    }
}

bool EmfDCImpl::recording() const {
    return writer && writer->ok();
}

std::unique_ptr<EmfMetafile> EmfDCImpl::close() {
    if (!writer) {
        return nullptr;
    }
    // When nothing was drawn the box is passed as empty, with right and bottom below left and top.
    const EmfRecordWriter::Box bounds =
        m_isBBoxValid ? EmfRecordWriter::Box{m_minX, m_minY, m_maxX, m_maxY} : EmfRecordWriter::Box{0, 0, -1, -1};
    std::vector<char> bytes = writer->finish(bounds);
    // Read before reset() destroys the writer that holds it.
    const int finishError = writer->errorNumber();
    writer.reset();
    m_ok = false;
    const std::string temporary = fileSystemName(temporaryName);
    if (bytes.empty()) {
        fail(finishError);
        std::remove(temporary.c_str());
        return nullptr;
    }
    // On POSIX systems rename() replaces an existing target in one step, so a reader finds either
    // the old file or the complete new one.
    if (std::rename(temporary.c_str(), fileSystemName(targetName).c_str()) != 0) {
        // errno is read before remove() can overwrite it.
        fail(errno);
        std::remove(temporary.c_str());
        return nullptr;
    }
    return std::unique_ptr<EmfMetafile>(new EmfMetafile(targetName, std::move(bytes)));
}

void EmfDCImpl::fail(int errorNumber) {
    // The first reason is kept, since later failures may only follow from it.
    if (failure.empty()) {
        failure = wxSysErrorMsgStr(errorNumber);
    }
}

wxSize EmfDCImpl::GetPPI() const {
    return wxSize(referencePixelsPerInch, referencePixelsPerInch);
}

void EmfDCImpl::DoGetSize(int* w, int* h) const {
    if (w) {
        *w = width;
    }
    if (h) {
        *h = height;
    }
}

void EmfDCImpl::DoGetSizeMM(int* w, int* h) const {
    // Adding 0.5 rounds to the nearest millimetre: 200 pixels are 50.8 mm and give 51.
    if (w) {
        *w = static_cast<int>(width * millimetresPerInch / referencePixelsPerInch + 0.5);
    }
    if (h) {
        *h = static_cast<int>(height * millimetresPerInch / referencePixelsPerInch + 0.5);
    }
}

void EmfDCImpl::DoGetTextExtent(const wxString&, wxCoord* x, wxCoord* y, wxCoord* descent,
                                wxCoord* externalLeading, const wxFont*) const {
    for (wxCoord* value : {x, y, descent, externalLeading}) {
        if (value) {
            *value = 0;
        }
    }
}

void EmfDCImpl::SetPen(const wxPen& pen) {
    // Handle 0 means that no pen has been selected yet, so an equal pen may be skipped only after
    // that. Skipping saves three records for each repeated colour.
    if (penHandle != 0 && pen == m_pen) {
        return;
    }
    m_pen = pen;
    selectPen();
}

void EmfDCImpl::SetBrush(const wxBrush& brush) {
    if (brushHandle != 0 && brush == m_brush) {
        return;
    }
    m_brush = brush;
    selectBrush();
}

// The new object is selected before the old one is deleted: a selected
// object must not be deleted.
void EmfDCImpl::selectPen() {
    if (!recording()) {
        return;
    }
    // This is 0 on the first call and can be the stock nullPen later; deleteObject() is given
    // both.
    const std::uint32_t previous = penHandle;
    if (!m_pen.IsOk() || m_pen.IsTransparent()) {
        penHandle = EmfRecordWriter::nullPen;
    } else {
        const wxColour colour = m_pen.GetColour();
        // A width of 0 is raised to 1.
        penHandle = writer->createPen(colour.Red(), colour.Green(), colour.Blue(), std::max(1, m_pen.GetWidth()));
    }
    writer->selectObject(penHandle);
    writer->deleteObject(previous);
}

void EmfDCImpl::selectBrush() {
    if (!recording()) {
        return;
    }
    const std::uint32_t previous = brushHandle;
    if (!m_brush.IsOk() || m_brush.IsTransparent()) {
        brushHandle = EmfRecordWriter::nullBrush;
    } else {
        const wxColour colour = m_brush.GetColour();
        brushHandle = writer->createBrush(colour.Red(), colour.Green(), colour.Blue());
    }
    writer->selectObject(brushHandle);
    writer->deleteObject(previous);
}

void EmfDCImpl::includeInBounds(int left, int top, int right, int bottom) {
    // The first box is taken as it is, because uniting it with unset limits would stretch it.
    // After that, (10, 10, 20, 20) and (5, 15, 12, 30) give (5, 10, 20, 30).
    if (!m_isBBoxValid) {
        m_minX = left;
        m_minY = top;
        m_maxX = right;
        m_maxY = bottom;
        m_isBBoxValid = true;
        return;
    }
    m_minX = std::min(m_minX, left);
    m_minY = std::min(m_minY, top);
    m_maxX = std::max(m_maxX, right);
    m_maxY = std::max(m_maxY, bottom);
}

void EmfDCImpl::Clear() {
    if (!recording() || !m_backgroundBrush.IsOk() || m_backgroundBrush.IsTransparent()) {
        return;
    }
    const wxColour colour = m_backgroundBrush.GetColour();
    // A temporary brush, kept out of brushHandle so that the drawing brush can be put back
    // afterwards.
    const std::uint32_t background = writer->createBrush(colour.Red(), colour.Green(), colour.Blue());
    writer->selectObject(background);
    writer->selectObject(EmfRecordWriter::nullPen);
    // Without a pen the right and bottom edges stay unpainted, hence the +1.
    writer->rectangle({0, 0, width + 1, height + 1});
    // Reselecting the drawing objects also releases the background brush, which has to happen
    // before it is deleted.
    writer->selectObject(penHandle);
    writer->selectObject(brushHandle);
    writer->deleteObject(background);
    // The bounds are inclusive, so a width of 400 ends at 399, without the extra pixel used for
    // painting.
    includeInBounds(0, 0, width - 1, height - 1);
}

EmfRecordWriter::Box EmfDCImpl::deviceBox(wxCoord x, wxCoord y, wxCoord w, wxCoord h) const {
    const int x1 = LogicalToDeviceX(x);
    const int y1 = LogicalToDeviceY(y);
    const int x2 = LogicalToDeviceX(x + w);
    const int y2 = LogicalToDeviceY(y + h);
    // Sorted because a negative size or a flipped axis swaps the corners: with an unscaled
    // mapping, x = 50 and w = -20 give left 30 and right 50.
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

void EmfDCImpl::DoDrawEllipse(wxCoord x, wxCoord y, wxCoord w, wxCoord h) {
    if (!recording()) {
        return;
    }
    const EmfRecordWriter::Box box = deviceBox(x, y, w, h);
    writer->ellipse(box);
    includeInBounds(box.left, box.top, box.right, box.bottom);
}

void EmfDCImpl::DoDrawRectangle(wxCoord x, wxCoord y, wxCoord w, wxCoord h) {
    if (!recording()) {
        return;
    }
    EmfRecordWriter::Box box = deviceBox(x, y, w, h);
    // A rectangle without outline loses its right and bottom edges; keep the
    // same area whatever the pen.
    if (!m_pen.IsOk() || m_pen.IsTransparent()) {
        ++box.right;
        ++box.bottom;
    }
    writer->rectangle(box);
    includeInBounds(box.left, box.top, box.right, box.bottom);
}

void EmfDCImpl::DoDrawLine(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) {
    if (!recording()) {
        return;
    }
    const EmfRecordWriter::Point from{LogicalToDeviceX(x1), LogicalToDeviceY(y1)};
    const EmfRecordWriter::Point to{LogicalToDeviceX(x2), LogicalToDeviceY(y2)};
    writer->line(from, to);
    includeInBounds(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x), std::max(from.y, to.y));
}

void EmfDCImpl::DoDrawPolygon(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset,
                              wxPolygonFillMode fillStyle) {
    // The check on n also protects device[0] below, which needs at least one point.
    if (!recording() || n <= 0) {
        return;
    }
    if (fillStyle != polygonFillMode) {
        writer->setPolygonFillMode(fillStyle == wxODDEVEN_RULE);
        polygonFillMode = fillStyle;
    }
    std::vector<EmfRecordWriter::Point> device(n);
    for (int i = 0; i < n; ++i) {
        // The offset is in logical units, so it is added before the mapping.
        device[i] = {LogicalToDeviceX(points[i].x + xoffset), LogicalToDeviceY(points[i].y + yoffset)};
    }
    // Starts from the first vertex rather than from zero, which would pull the origin into the
    // bounds of every polygon.
    EmfRecordWriter::Box bounds{device[0].x, device[0].y, device[0].x, device[0].y};
    for (const EmfRecordWriter::Point& p : device) {
        bounds.left = std::min(bounds.left, p.x);
        bounds.top = std::min(bounds.top, p.y);
        bounds.right = std::max(bounds.right, p.x);
        bounds.bottom = std::max(bounds.bottom, p.y);
    }
    writer->polygon(device, bounds);
    includeInBounds(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

}  // namespace orbilon
