#pragma once

#include <vector>

#include <wx/dialog.h>

class wxStaticText;

namespace orbilon {

// The list of the window's keys, which F1 opens: the keys in one column,
// what they do in the next.
class KeysDialog : public wxDialog {
public:
    struct Key {
        const char* keys;
        const char* action;
    };
    static const Key keys[];
    static const int keyCount;

    explicit KeysDialog(wxWindow* parent);

    // The texts of row `row`, left and right.
    wxStaticText* keyText(int row) const { return keyTexts[row]; }
    wxStaticText* actionText(int row) const { return actionTexts[row]; }

private:
    std::vector<wxStaticText*> keyTexts;
    std::vector<wxStaticText*> actionTexts;
};

}  // namespace orbilon
