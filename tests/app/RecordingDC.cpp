/*
 * Stands in for a drawing surface: primitives asked of the context become entries in one list, in
 * call order, and no pixels are produced. wxDC passes its drawing calls to the implementation
 * object, which appends the integer arguments together with the pen and brush of that moment.
 * Size, resolution and text extents are fixed answers, so results depend on no screen or font. The
 * list grows until forget() empties it, so a test that wants one picture alone calls that before
 * drawing.
 */
#include "RecordingDC.h"

#include <wx/icon.h>
#include <wx/region.h>

namespace orbilon {

namespace {

class RecordingDCImpl : public wxDCImpl {
public:
    explicit RecordingDCImpl(wxDC* owner) : wxDCImpl(owner) { m_ok = true; }

    std::vector<DcRecord> records;

    // Copies the pen and brush state now, so a later SetPen() or SetBrush() leaves earlier entries
    // as they were. A pen or brush that is not valid is not queried: its colour and style are
    // stored as invalid, and the pen width as 0.
    void record(const std::string& kind, std::vector<int> args) {
        DcRecord r;
        r.kind = kind;
        r.args = std::move(args);
        r.penColour = m_pen.IsOk() ? m_pen.GetColour() : wxColour();
        r.penStyle = m_pen.IsOk() ? m_pen.GetStyle() : wxPENSTYLE_INVALID;
        r.penWidth = m_pen.IsOk() ? m_pen.GetWidth() : 0;
        r.brushColour = m_brush.IsOk() ? m_brush.GetColour() : wxColour();
        r.brushStyle = m_brush.IsOk() ? m_brush.GetStyle() : wxBRUSHSTYLE_INVALID;
        records.push_back(r);
    }

    bool CanDrawBitmap() const override { return false; }
    bool CanGetTextExtent() const override { return false; }
    void DoGetSize(int* width, int* height) const override {
        if (width) *width = 600;
        if (height) *height = 400;
    }
    void DoGetSizeMM(int* width, int* height) const override { DoGetSize(width, height); }
    int GetDepth() const override { return 24; }
    wxSize GetPPI() const override { return wxSize(96, 96); }
    void SetFont(const wxFont& font) override { m_font = font; }
    void SetPen(const wxPen& pen) override { m_pen = pen; }
    void SetBrush(const wxBrush& brush) override { m_brush = brush; }
    void SetBackground(const wxBrush& brush) override { m_backgroundBrush = brush; }
    void SetBackgroundMode(int mode) override { m_backgroundMode = mode; }
    void SetPalette(const wxPalette&) override {}
    void SetLogicalFunction(wxRasterOperationMode function) override { m_logicalFunction = function; }
    wxCoord GetCharHeight() const override { return 10; }
    wxCoord GetCharWidth() const override { return 6; }
    // Six units per character and a height of 10, in step with GetCharWidth() and GetCharHeight()
    // whatever the font: "abc" measures 18 by 10. Any of the output pointers may be null.
    void DoGetTextExtent(const wxString& text, wxCoord* x, wxCoord* y, wxCoord* descent,
                         wxCoord* externalLeading, const wxFont*) const override {
        if (x) *x = static_cast<wxCoord>(6 * text.length());
        if (y) *y = 10;
        if (descent) *descent = 0;
        if (externalLeading) *externalLeading = 0;
    }
    // The entry carries the current brush, not the background brush kept by SetBackground().
    void Clear() override { record("clear", {}); }
    // Clipping is ignored, so primitives outside a clip region are still recorded, with their full
    // coordinates.
    void DoSetClippingRegion(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoSetDeviceClippingRegion(const wxRegion&) override {}
    bool DoFloodFill(wxCoord, wxCoord, const wxColour&, wxFloodFillStyle) override { return false; }
    bool DoGetPixel(wxCoord, wxCoord, wxColour*) const override { return false; }
    void DoDrawPoint(wxCoord x, wxCoord y) override { record("point", {x, y}); }
    void DoDrawLine(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) override {
        record("line", {x1, y1, x2, y2});
    }
    void DoDrawArc(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2, wxCoord xc, wxCoord yc) override {
        record("arc", {x1, y1, x2, y2, xc, yc});
    }
    void DoDrawEllipticArc(wxCoord x, wxCoord y, wxCoord w, wxCoord h, double, double) override {
        record("ellipticArc", {x, y, w, h});
    }
    void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord w, wxCoord h) override {
        record("rectangle", {x, y, w, h});
    }
    void DoDrawRoundedRectangle(wxCoord x, wxCoord y, wxCoord w, wxCoord h, double) override {
        record("roundedRectangle", {x, y, w, h});
    }
    void DoDrawEllipse(wxCoord x, wxCoord y, wxCoord w, wxCoord h) override {
        record("ellipse", {x, y, w, h});
    }
    void DoCrossHair(wxCoord x, wxCoord y) override { record("crossHair", {x, y}); }
    void DoDrawIcon(const wxIcon&, wxCoord x, wxCoord y) override { record("icon", {x, y}); }
    void DoDrawBitmap(const wxBitmap&, wxCoord x, wxCoord y, bool) override { record("bitmap", {x, y}); }
    void DoDrawText(const wxString&, wxCoord x, wxCoord y) override { record("text", {x, y}); }
    // Shares its kind with unrotated text and drops the angle, so a record does not tell the two
    // apart.
    void DoDrawRotatedText(const wxString&, wxCoord x, wxCoord y, double) override {
        record("text", {x, y});
    }
    bool DoBlit(wxCoord xdest, wxCoord ydest, wxCoord width, wxCoord height, wxDC*, wxCoord xsrc,
                wxCoord ysrc, wxRasterOperationMode, bool, wxCoord, wxCoord) override {
        record("blit", {xdest, ydest, width, height, xsrc, ysrc});
        return true;
    }
    // Points are kept as passed and the offset stays in args: three points at offset (10, 20) give
    // args {3, 10, 20} and unshifted points. record() must come first, because records.back() then
    // refers to the new entry.
    void DoDrawLines(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset) override {
        record("lines", {n, xoffset, yoffset});
        records.back().points.assign(points, points + n);
    }
    void DoDrawPolygon(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset,
                       wxPolygonFillMode fillStyle) override {
        record("polygon", {n, xoffset, yoffset});
        records.back().points.assign(points, points + n);
        records.back().fillMode = fillStyle;
    }
};

}  // namespace

// wxDC owns the implementation and deletes it.
RecordingDC::RecordingDC() : wxDC(new RecordingDCImpl(this)) {}

// The cast holds because the constructor installs this type. The reference is to the live list, so
// later drawing extends it.
const std::vector<DcRecord>& RecordingDC::records() const {
    return static_cast<const RecordingDCImpl*>(GetImpl())->records;
}

// Returns copies in drawing order, which outlive forget().
std::vector<DcRecord> RecordingDC::recordsOf(const std::string& kind) const {
    std::vector<DcRecord> selected;
    for (const DcRecord& r : records()) {
        if (r.kind == kind) selected.push_back(r);
    }
    return selected;
}

void RecordingDC::forget() { static_cast<RecordingDCImpl*>(GetImpl())->records.clear(); }

}  // namespace orbilon
