#pragma once

#include <memory>

#include <wx/dc.h>

namespace orbilon {

class EmfDCImpl;
class EmfMetafile;

// A device context that records its drawing as an Enhanced Metafile (EMF)
// file of width × height pixels, for toolkits without a native one.
class EmfDC : public wxDC {
public:
    EmfDC(const wxString& fileName, int width, int height);

    // Completes the file. Null when it could not be written; errorMessage()
    // then says why, and an older file of that name is left as it was.
    std::unique_ptr<EmfMetafile> close();
    wxString errorMessage() const;

private:
    EmfDCImpl* emfImpl() const;
};

}  // namespace orbilon
