/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include <orbilon/app/RedrawTarget.h>

namespace orbilon {

RedrawTarget::~RedrawTarget() = default;

}  // namespace orbilon
