/*
 * Defines the interface's virtual destructor, so implementations can be deleted through it.
 */
#include <orbilon/app/SceneSource.h>

namespace orbilon {

SceneSource::~SceneSource() = default;

}  // namespace orbilon
