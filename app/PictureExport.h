#pragma once

#include <wx/string.h>

class wxWindow;

namespace orbilon {

class ScenePicture;
class SimulationLock;
class StatusReadouts;

// "Capture" and "Save picture as…": the picture written to a file, and for
// a capture also put on the clipboard. Each outcome goes to the status bar:
// a save that failed must not pass for one that worked.
class PictureExport {
public:
    PictureExport(wxWindow& parent, ScenePicture& picture, SimulationLock& lock, StatusReadouts& status,
                  int pictureWidth, int pictureHeight, int pixelsPerUnit);

    // Writes capture.wmf, an enhanced metafile of the world at the window's
    // opening size whatever its size now, and puts it on the clipboard with
    // a bitmap of the same picture.
    void capture();
    // Writes the picture at its current size as PNG or SVG, by the name's
    // extension. True when written.
    bool save(const wxString& path);
    // Asks for the file name first.
    void saveAs();

private:
    wxWindow& parent;
    ScenePicture& picture;
    SimulationLock& lock;
    StatusReadouts& status;
    const int pictureWidth;
    const int pictureHeight;
    const int pixelsPerUnit;
};

}  // namespace orbilon
