#pragma once

#include <pybind11/pybind11.h>

namespace orbilon {

// One function per topic, each in its own source file; Module.cpp calls them
// in an order where every class is bound before a signature names it.
void bindControllers(pybind11::module_& m);
// The genome interface both kinds share, and load_controller.
void bindParametricController(pybind11::module_& m);
void bindLinearController(pybind11::module_& m);
void bindCtrnnController(pybind11::module_& m);
void bindWorlds(pybind11::module_& m);
void bindEnv(pybind11::module_& m);
void bindBatch(pybind11::module_& m);
void bindVectorEnv(pybind11::module_& m);
// Adds render, save_png and save_svg to World (and so to Scene).
void bindPictures(pybind11::module_& m);
// The recorders, the reader's checks and pictures of recorded steps, under
// private names for orbilon.recording.
void bindRecording(pybind11::module_& m);

}  // namespace orbilon
