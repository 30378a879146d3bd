/*
 * Forwards to the EmfDCImpl that the constructor hands to wxDC, which owns it; the downcast in
 * emfImpl() relies on that being the installed type.
 */
#include <orbilon/app/EmfDC.h>

#include <orbilon/app/EmfDCImpl.h>
#include <orbilon/app/EmfMetafile.h>

namespace orbilon {

EmfDC::EmfDC(const wxString& fileName, int width, int height)
    : wxDC(new EmfDCImpl(this, fileName, width, height)) {}

EmfDCImpl* EmfDC::emfImpl() const {
    return static_cast<EmfDCImpl*>(m_pimpl);
}

std::unique_ptr<EmfMetafile> EmfDC::close() {
    return emfImpl()->close();
}

wxString EmfDC::errorMessage() const {
    return emfImpl()->errorMessage();
}

}  // namespace orbilon
