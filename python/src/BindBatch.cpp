#include <pybind11/pybind11.h>

#include "Bindings.h"

void bindBatch(pybind11::module_&) {}
