/*
 * Picks the format from the name, lets the matching writer draw through the callback into a
 * partial file, and then renames that file over the target. Both writers report only success or
 * failure; write() turns a failure into text and removes the partial file.
 */
#include <orbilon/app/PictureFile.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace orbilon {

namespace {

const char* const pngFormat = "png";
const char* const svgFormat = "svg";
const char* const svgEnd = "</svg>";

// A name beside the target that no one else uses.
wxString partialName(const wxString& path) {
    // In process 4321, "scene.png" gives "scene.png.partial-4321". The name no longer ends in the
    // format's extension, so the writers must not go by it.
    return path + wxString::Format(".partial-%lu", wxGetProcessId());
}

// The toolkit's own messages would pop up as dialogs; the caller reports.
class QuietLog {
public:
    // EnableLogging() returns the former state, so logging that was already off stays off
    // afterwards.
    QuietLog() : previous(wxLog::EnableLogging(false)) {}
    ~QuietLog() { wxLog::EnableLogging(previous); }

private:
    bool previous;
};

bool writePng(const wxString& file, int width, int height, const PictureFile::Render& render) {
    wxBitmap bitmap(width, height, 24);
    {
        // The context has to go before the conversion, so that the bitmap is no longer selected
        // into it.
        wxMemoryDC dc(bitmap);
        render(dc);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
    return bitmap.ConvertToImage().SaveFile(file, wxBITMAP_TYPE_PNG);
}

// The SVG context writes when it goes and reports nothing: the file counts
// as written when it is complete.
bool writeSvg(const wxString& file, int width, int height, const PictureFile::Render& render) {
    {
        wxSVGFileDC dc(file, width, height);
        if (!dc.IsOk()) return false;
        dc.SetShapeRenderingMode(wxSVG_SHAPE_RENDERING_CRISP_EDGES);
        render(dc);
    }
    // Read only after the block above, since the closing tag is written when the context is
    // destroyed.
    wxFFile written(file, "rb");
    wxString text;
    if (!written.IsOpened() || !written.ReadAll(&text)) return false;
    // Line ends after the closing tag are ignored.
    return text.Strip(wxString::trailing).EndsWith(svgEnd);
}

}  // namespace

wxString PictureFile::formatOf(const wxString& path) {
    // Case does not matter: "a.PNG" gives "png".
    const wxString extension = wxFileName(path).GetExt().Lower();
    if (extension == pngFormat || extension == svgFormat) return extension;
    return wxString();
}

wxString PictureFile::write(const wxString& path, int width, int height, const Render& render) {
    // Decided before any file is touched, so a wrong name leaves nothing behind.
    const wxString format = formatOf(path);
    if (format.empty()) {
        return "the name must end in .png or .svg";
    }
    QuietLog quiet;
    const wxString partial = partialName(path);
    const bool written = format == pngFormat ? writePng(partial, width, height, render)
                                             : writeSvg(partial, width, height, render);
    if (!written) {
        // Read before the clean-up, whose own calls could change it. It may be 0, as with an
        // incomplete SVG, hence the general text.
        const int error = wxSysErrorCode();
        if (wxFileExists(partial)) wxRemoveFile(partial);
        return error != 0 ? wxString(wxSysErrorMsgStr(error)) : wxString("it could not be written");
    }
    // True allows an existing target to be replaced.
    if (!wxRenameFile(partial, path, true)) {
        const int error = wxSysErrorCode();
        wxRemoveFile(partial);
        return wxSysErrorMsgStr(error);
    }
    return wxString();
}

}  // namespace orbilon
