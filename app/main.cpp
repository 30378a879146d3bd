#include <wx/app.h>

#include "scenario/OrbilonApp.h"

wxIMPLEMENT_APP(OrbilonApp);
