#pragma once

#include <vector>

#include <wx/string.h>

class wxBitmap;

namespace orbilon {

// A finished Enhanced Metafile: its file name and contents.
class EmfMetafile {
public:
    static const char* const mimeType;

    EmfMetafile(const wxString& fileName, std::vector<char> bytes);

    const wxString& fileName() const { return name; }
    const std::vector<char>& bytes() const { return contents; }

    // Puts the metafile on the clipboard, together with a bitmap of the same
    // picture for programs that only paste images. False when the clipboard
    // could not be opened.
    bool setClipboard(const wxBitmap& picture) const;

private:
    wxString name;
    std::vector<char> contents;
};

}  // namespace orbilon
