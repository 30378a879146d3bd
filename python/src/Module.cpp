/*
 * Builds the Python module `_orbilon`: docstring and version first, then each bind call is handed
 * the same module object in turn.
 */
#include <pybind11/pybind11.h>

#include "Bindings.h"

using namespace orbilon;

PYBIND11_MODULE(_orbilon, m) {
    m.doc() = "Orbilon's physics and scene, driven from Python";
    m.attr("__version__") = ORBILON_VERSION;
    bindControllers(m);
    bindParametricController(m);
    bindLinearController(m);
    bindCtrnnController(m);
    bindWorlds(m);
    bindEnv(m);
    bindBatch(m);
    bindVectorEnv(m);
    bindPictures(m);
    bindRecording(m);
}
