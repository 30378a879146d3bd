#include "app/SimulatorApp.h"

SimulatorApp::SimulatorApp() : world(nullptr) {}

SimulatorApp::~SimulatorApp() = default;
