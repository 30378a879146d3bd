#pragma once

#include <string>
#include <vector>

#include <wx/dc.h>

namespace orbilon {

// One primitive that reached the device context, with its integer arguments
// and the pen and brush selected when it was drawn.
struct DcRecord {
    std::string kind;  // "clear", "ellipse", "line", "rectangle", "polygon"
    std::vector<int> args;
    std::vector<wxPoint> points;  // polygon only
    wxPolygonFillMode fillMode = wxODDEVEN_RULE;
    wxColour penColour;
    wxPenStyle penStyle = wxPENSTYLE_INVALID;
    int penWidth = 0;
    wxColour brushColour;
    wxBrushStyle brushStyle = wxBRUSHSTYLE_INVALID;
};

// A device context that draws nothing and records what it is asked to draw.
class RecordingDC : public wxDC {
public:
    RecordingDC();
    const std::vector<DcRecord>& records() const;
    std::vector<DcRecord> recordsOf(const std::string& kind) const;
    void forget();
};

}  // namespace orbilon
