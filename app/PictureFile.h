#pragma once

#include <functional>

#include <wx/string.h>

class wxDC;

namespace orbilon {

// Writes a picture as PNG or SVG, chosen by the file name's extension. The
// picture is drawn by `render` on a device context of `width` x `height`
// pixels. The file is written beside its target and moved into place only
// when complete, so a failed write leaves an older file as it was.
class PictureFile {
public:
    using Render = std::function<void(wxDC&)>;

    // Empty on success, otherwise why the file was not written.
    static wxString write(const wxString& path, int width, int height, const Render& render);

    // "png", "svg" or empty for a name the writer does not know.
    static wxString formatOf(const wxString& path);
};

}  // namespace orbilon
