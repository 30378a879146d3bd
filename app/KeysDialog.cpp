#include <orbilon/app/KeysDialog.h>

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace orbilon {

namespace {
const char* const keysText =
    "Space\tpause, and resume the speed chosen before\n"
    "Right arrow\tone step while paused\n"
    "Ctrl+R\treset the scene\n"
    "Ctrl+Q\tquit\n"
    "F1\tthis list\n"
    "Alt+S, Alt+D, Alt+C, Alt+H\topen the menus\n"
    "Left mouse button\tdrag a body";
}  // namespace

KeysDialog::KeysDialog(wxWindow* parent) : wxDialog(parent, wxID_ANY, "Orbilon keys") {
    wxString text = keysText;
    text.Replace("\t", "  \u2014  ");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALL, 12);
    sizer->Add(CreateButtonSizer(wxCLOSE), 0, wxALL | wxALIGN_RIGHT, 8);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CLOSE);
}

}  // namespace orbilon
