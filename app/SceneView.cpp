/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include <orbilon/app/SceneView.h>

namespace orbilon {

SceneView::~SceneView() = default;

}  // namespace orbilon
