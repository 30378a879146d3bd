#pragma once

#include <wx/dialog.h>

namespace orbilon {

// The list of the window's keys, which F1 opens.
class KeysDialog : public wxDialog {
public:
    explicit KeysDialog(wxWindow* parent);
};

}  // namespace orbilon
