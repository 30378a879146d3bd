/*
 * Supplies the inherited defaults: no episode end unless a view overrides it.
 */
#include <orbilon/app/SceneView.h>

namespace orbilon {

SceneView::~SceneView() = default;

std::optional<std::string> SceneView::episodeEnd() const { return std::nullopt; }

}  // namespace orbilon
