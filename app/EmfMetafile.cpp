/*
 * Holds a finished metafile in memory and offers it to other programs through the clipboard, in
 * one composite object with the bitmap.
 */
#include <orbilon/app/EmfMetafile.h>

#include <utility>

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/image.h>

namespace orbilon {

const char* const EmfMetafile::mimeType = "image/emf";

EmfMetafile::EmfMetafile(const wxString& fileName, std::vector<char> bytes)
    : name(fileName), contents(std::move(bytes)) {}

bool EmfMetafile::setClipboard(const wxBitmap& picture) const {
    // The bitmap goes to the clipboard as PNG.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
        // wxImage keeps and later deletes the handler; the lookup avoids adding a second one.
        wxImage::AddHandler(new wxPNGHandler);
    }
    wxClipboardLocker locker;
    if (!locker) {
        return false;
    }
    wxDataObjectComposite* both = new wxDataObjectComposite;
    wxCustomDataObject* metafile = new wxCustomDataObject(wxDataFormat(mimeType));
    metafile->SetData(contents.size(), contents.data());
    // Marked as preferred, so the metafile ranks before the bitmap.
    both->Add(metafile, true);
    both->Add(new wxBitmapDataObject(picture));
    // The clipboard takes over `both`, which owns its two parts, so nothing is deleted here.
    return wxTheClipboard->SetData(both);
}

}  // namespace orbilon
