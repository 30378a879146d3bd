#include "app/SimulatorApp.h"

SimulatorApp::SimulatorApp() = default;

SimulatorApp::~SimulatorApp() = default;
