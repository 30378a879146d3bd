#pragma once

#include <cstddef>

#include <orbilon/scenario/Lesion.h>

namespace orbilon {

// What the Lesion menu changes: the lesion of the agent's controller, in
// the running scene and in every scene a reset builds.
class LesionTarget {
public:
    virtual ~LesionTarget();

    // The controller's neurons, fixed for the program's run; 0: none.
    virtual std::size_t neuronCount() const = 0;
    virtual const Lesion& lesion() const = 0;
    // Callers hold the simulation lock. Throws std::invalid_argument,
    // changing nothing, when the lesion clamps neurons the controller lacks.
    virtual void setLesion(const Lesion& lesion) = 0;
};

}  // namespace orbilon
