#pragma once

#include <cstdint>
#include <memory>

#include <wx/dc.h>

#include <orbilon/app/EmfRecordWriter.h>

namespace orbilon {

class EmfDC;
class EmfMetafile;

// Records what is drawn on an EmfDC as Enhanced Metafile records. Logical
// coordinates go through the usual wxDC mapping; one device unit is one pixel
// of the metafile's reference device. The file is written to a temporary name
// beside the target and renamed over it only when complete, so a failed
// capture never damages the previous file.
class EmfDCImpl : public wxDCImpl {
public:
    EmfDCImpl(EmfDC* owner, const wxString& fileName, int width, int height);
    ~EmfDCImpl() override;

    // Finishes and publishes the file; null (with errorMessage set) when it
    // could not be written. Later calls return null.
    std::unique_ptr<EmfMetafile> close();
    const wxString& errorMessage() const { return failure; }

    bool CanDrawBitmap() const override { return false; }
    bool CanGetTextExtent() const override { return false; }
    int GetDepth() const override { return 24; }
    wxSize GetPPI() const override;

    void SetPen(const wxPen& pen) override;
    void SetBrush(const wxBrush& brush) override;
    void SetBackground(const wxBrush& brush) override { m_backgroundBrush = brush; }
    void SetBackgroundMode(int mode) override { m_backgroundMode = mode; }
    void SetFont(const wxFont& font) override { m_font = font; }
#if wxUSE_PALETTE
    void SetPalette(const wxPalette&) override {}
#endif
    void SetLogicalFunction(wxRasterOperationMode function) override { m_logicalFunction = function; }

    wxCoord GetCharHeight() const override { return 0; }
    wxCoord GetCharWidth() const override { return 0; }
    void DoGetTextExtent(const wxString& string, wxCoord* x, wxCoord* y, wxCoord* descent = nullptr,
                         wxCoord* externalLeading = nullptr,
                         const wxFont* theFont = nullptr) const override;

    void Clear() override;

    void DoSetClippingRegion(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoSetDeviceClippingRegion(const wxRegion&) override {}

    void DoGetSize(int* width, int* height) const override;
    void DoGetSizeMM(int* width, int* height) const override;

    bool DoGetPixel(wxCoord, wxCoord, wxColour*) const override { return false; }
    bool DoFloodFill(wxCoord, wxCoord, const wxColour&, wxFloodFillStyle) override { return false; }
    void DoDrawPoint(wxCoord, wxCoord) override {}
    void DoDrawLine(wxCoord x1, wxCoord y1, wxCoord x2, wxCoord y2) override;
    void DoDrawArc(wxCoord, wxCoord, wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoDrawEllipticArc(wxCoord, wxCoord, wxCoord, wxCoord, double, double) override {}
    void DoDrawRectangle(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override;
    void DoDrawRoundedRectangle(wxCoord, wxCoord, wxCoord, wxCoord, double) override {}
    void DoDrawEllipse(wxCoord x, wxCoord y, wxCoord width, wxCoord height) override;
    void DoCrossHair(wxCoord, wxCoord) override {}
    void DoDrawIcon(const wxIcon&, wxCoord, wxCoord) override {}
    void DoDrawBitmap(const wxBitmap&, wxCoord, wxCoord, bool) override {}
    void DoDrawText(const wxString&, wxCoord, wxCoord) override {}
    void DoDrawRotatedText(const wxString&, wxCoord, wxCoord, double) override {}
    bool DoBlit(wxCoord, wxCoord, wxCoord, wxCoord, wxDC*, wxCoord, wxCoord, wxRasterOperationMode, bool,
                wxCoord, wxCoord) override {
        return false;
    }
    void DoDrawLines(int, const wxPoint[], wxCoord, wxCoord) override {}
    void DoDrawPolygon(int n, const wxPoint points[], wxCoord xoffset, wxCoord yoffset,
                       wxPolygonFillMode fillStyle = wxODDEVEN_RULE) override;

private:
    bool recording() const;
    EmfRecordWriter::Box deviceBox(wxCoord x, wxCoord y, wxCoord width, wxCoord height) const;
    void includeInBounds(int left, int top, int right, int bottom);
    void selectPen();
    void selectBrush();
    void fail(int errorNumber);

    wxString targetName;
    wxString temporaryName;
    int width;
    int height;
    std::unique_ptr<EmfRecordWriter> writer;
    std::uint32_t penHandle = 0;
    std::uint32_t brushHandle = 0;
    int polygonFillMode = 0;
    wxString failure;

    wxDECLARE_NO_COPY_CLASS(EmfDCImpl);
};

}  // namespace orbilon
