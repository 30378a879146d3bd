#pragma once

namespace orbilon {

// Constants shared by the bodies, the pair tests and the contact solver.
inline constexpr double contactTolerance = 0.002;               // gaps below this are contacts
inline constexpr double boundsMargin = contactTolerance * 0.5;  // around moving bodies' boxes
inline constexpr double bodyDensity = 20.0;                     // mass per unit area
inline constexpr double worldTimeStep = 0.02;                   // seconds per step

}  // namespace orbilon
