/*
 * Draws the world into files and reports the outcome in the status bar. The simulation lock is
 * held while the size is read and while the world is drawn, but not while a dialog is open.
 * capture() uses the fixed size given to the constructor, whereas save() takes the current layout
 * and leaves the file work to PictureFile; saveAs() only finds a path for save().
 */
#include <orbilon/app/PictureExport.h>

#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <orbilon/app/EmfDC.h>
#include <orbilon/app/EmfMetafile.h>
#include <orbilon/app/PictureFile.h>
#include <orbilon/app/ScenePicture.h>
#include <orbilon/app/SimulationLock.h>
#include <orbilon/app/StatusReadouts.h>

namespace orbilon {

namespace {
const char* const captureFileName = "capture.wmf";
}  // namespace

PictureExport::PictureExport(wxWindow& parent_, ScenePicture& picture_, SimulationLock& lock_,
                             StatusReadouts& status_, int pictureWidth_, int pictureHeight_,
                             int pixelsPerUnit_)
    : parent(parent_),
      picture(picture_),
      lock(lock_),
      status(status_),
      pictureWidth(pictureWidth_),
      pictureHeight(pictureHeight_),
      pixelsPerUnit(pixelsPerUnit_) {}

void PictureExport::capture() {
    wxBitmap bitmap(pictureWidth, pictureHeight, 24);
    std::unique_ptr<EmfMetafile> metafile;
    wxString failure;
    {
        // The inner block ends both contexts before the clipboard gets the bitmap, which must not
        // still be selected into a memory context.
        EmfDC dc(captureFileName, pictureWidth, pictureHeight);
        wxMemoryDC bitmapDC(bitmap);
        bitmapDC.SetBackground(*wxWHITE_BRUSH);
        {
            // One lock spans both drawings, so metafile and bitmap show the same moment; it is
            // given up before the file is closed.
            SimulationLockGuard guard(lock);
            if (!picture.started()) return;
            // The casts give the list one element type, as the two pointers differ.
            for (wxDC* target : {static_cast<wxDC*>(&dc), static_cast<wxDC*>(&bitmapDC)}) {
                picture.drawWorld(*target, pictureHeight, static_cast<float>(pixelsPerUnit), false);
            }
        }
        metafile = dc.close();
        // Fetched while the context still exists, for use after the block.
        failure = dc.errorMessage();
    }
    if (!metafile) {
        status.showOutcome(wxString::Format("%s not saved", captureFileName),
                           wxString::Format("Could not save %s: %s", captureFileName, failure));
        return;
    }
    if (metafile->setClipboard(bitmap)) {
        status.showOutcome(wxString::Format("Saved %s", captureFileName));
    } else {
        status.showOutcome("Saved, no clipboard",
                           wxString::Format("Saved %s; the clipboard is unavailable", captureFileName));
    }
}

bool PictureExport::save(const wxString& path) {
    PictureLayout size;
    {
        // Size and scale are copied together and the lock released, because the callback below
        // takes it again. A window resized in between does not affect this file.
        SimulationLockGuard guard(lock);
        if (!picture.started()) return false;
        size = picture.layout();
    }
    const wxString name = wxFileName(path).GetFullName();
    const wxString failure = PictureFile::write(path, size.width, size.height, [&](wxDC& dc) {
        dc.SetBackground(*wxWHITE_BRUSH);
        // Held only for the drawing, so the simulation does not wait while a PNG is encoded.
        SimulationLockGuard guard(lock);
        // The picture as on the screen, without the margin around it.
        picture.drawWorld(dc, size.height, size.pixelsPerUnit, true);
    });
    if (!failure.empty()) {
        status.showOutcome(name + " not saved", wxString::Format("%s not saved: %s", name, failure));
        return false;
    }
    status.showOutcome(wxString::Format("Saved %s", name));
    return true;
}

void PictureExport::saveAs() {
    wxFileDialog dialog(&parent, "Save picture as", wxEmptyString, "orbilon.png",
                        "PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    wxString path = dialog.GetPath();
    // A known extension wins over the chosen filter. Otherwise one is added: "world" becomes
    // "world.png", or "world.svg" with the second filter (index 1), and "world.jpg" becomes
    // "world.jpg.png".
    if (PictureFile::formatOf(path).empty()) {
        path += dialog.GetFilterIndex() == 1 ? ".svg" : ".png";
    }
    save(path);
}

}  // namespace orbilon
