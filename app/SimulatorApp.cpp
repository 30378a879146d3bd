/*
 * Gives the application base its default constructor and destructor, which frees the world.
 */
#include <orbilon/app/SimulatorApp.h>

namespace orbilon {

SimulatorApp::SimulatorApp() = default;

SimulatorApp::~SimulatorApp() = default;

}  // namespace orbilon
