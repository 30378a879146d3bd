#include <wx/app.h>

#include "app/OrbilonApp.h"

wxIMPLEMENT_APP(OrbilonApp);
