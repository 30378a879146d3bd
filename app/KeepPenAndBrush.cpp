/*
 * Copies the device context's pen and brush when built and restores them when destroyed, so the
 * context must outlive it.
 */
#include <orbilon/app/KeepPenAndBrush.h>

#include <wx/dc.h>

namespace orbilon {

KeepPenAndBrush::KeepPenAndBrush(wxDC& dc_) : dc(dc_), pen(dc_.GetPen()), brush(dc_.GetBrush()) {}

KeepPenAndBrush::~KeepPenAndBrush() {
    dc.SetPen(pen);
    dc.SetBrush(brush);
}

}  // namespace orbilon
