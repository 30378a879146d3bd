/*
 * Defines the virtual destructor, which lets targets be deleted through this interface.
 */
#include <orbilon/app/LesionTarget.h>

namespace orbilon {

LesionTarget::~LesionTarget() = default;

}  // namespace orbilon
