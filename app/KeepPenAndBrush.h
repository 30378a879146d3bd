#pragma once

#include <wx/brush.h>
#include <wx/pen.h>

class wxDC;

namespace orbilon {

// Pen and brush carry over from one drawing pass to the next: what the
// views draw must not change how the world's own drawing comes out.
class KeepPenAndBrush {
public:
    explicit KeepPenAndBrush(wxDC& dc);
    ~KeepPenAndBrush();
    KeepPenAndBrush(const KeepPenAndBrush&) = delete;
    KeepPenAndBrush& operator=(const KeepPenAndBrush&) = delete;

private:
    wxDC& dc;
    wxPen pen;
    wxBrush brush;
};

}  // namespace orbilon
