/*
 * Builds the dialog from a table, one grid row for each entry. The table is only text: changing it
 * changes the list, not what a key does.
 */
#include <orbilon/app/KeysDialog.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace orbilon {

const KeysDialog::Key KeysDialog::keys[] = {
    {"Space", "pause, and resume the speed chosen before"},
    {"Right arrow", "one step while paused"},
    {"Ctrl+R", "reset the scene"},
    {"Ctrl+Q", "quit"},
    {"F1", "this list"},
    {"Alt+S, Alt+D, Alt+C, Alt+H", "open the menus"},
    {"Left mouse button", "drag a body"},
};

// Has to follow the table, whose length is unknown until its initializer has been seen.
const int KeysDialog::keyCount = static_cast<int>(sizeof keys / sizeof keys[0]);

namespace {
constexpr int columnGap = 24;
constexpr int rowGap = 6;
constexpr int border = 12;
}  // namespace

KeysDialog::KeysDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Orbilon keys") {
    auto* grid = new wxFlexGridSizer(2, rowGap, columnGap);
    for (const Key& key : keys) {
        // The dialog is the parent and deletes the texts, so the vectors hold plain pointers.
        keyTexts.push_back(new wxStaticText(this, wxID_ANY, key.keys));
        keyTexts.back()->SetFont(keyTexts.back()->GetFont().Bold());
        actionTexts.push_back(new wxStaticText(this, wxID_ANY, key.action));
        // The grid fills row by row, so key and action must be added in turn.
        grid->Add(keyTexts.back(), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(actionTexts.back(), 0, wxALIGN_CENTER_VERTICAL);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, border);
    sizer->Add(CreateButtonSizer(wxCLOSE), 0, wxALL | wxALIGN_RIGHT, border / 2);
    SetSizerAndFit(sizer);
    // Escape looks for a Cancel button by default; this dialog has only Close.
    SetEscapeId(wxID_CLOSE);
}

}  // namespace orbilon
