/*
 * Rewards visits to new grid cells; begin must size and clear the grid before reward marks it.
 */
#include <orbilon/scenario/ExploreTask.h>

#include <algorithm>
#include <cmath>

#include <orbilon/scenario/Agent.h>

namespace orbilon {

EpisodeStart ExploreTask::drawStart(EpisodeRandom& random, const SceneFile& scene) const {
    return randomize ? EpisodeStart::shifted(scene, random) : EpisodeStart(scene);
}

void ExploreTask::begin(const EpisodeStart& start, const World&, const Agent& agent) {
    // The grid covers the scene's box; the program's is 24 x 16 cells.
    columns = static_cast<int>(std::ceil(start.scene().width / cell));
    // Rounding up gives a partial strip at the edge its own cells.
    rows = static_cast<int>(std::ceil(start.scene().height / cell));
    visited.assign(static_cast<std::size_t>(columns * rows), 0);
    // The starting cell is marked here, so staying in it earns nothing.
    mark(agent.position);
}

bool ExploreTask::mark(const Vector2& p) {
    // A point on the far edge would index one past the end: x = 6 gives 24, which is clamped to
    // column 23.
    const int ix = std::clamp(static_cast<int>(std::floor(p.x / cell)), 0, columns - 1);
    const int iy = std::clamp(static_cast<int>(std::floor(p.y / cell)), 0, rows - 1);
    unsigned char& c = visited[static_cast<std::size_t>(iy * columns + ix)];
    const bool isNew = c == 0;
    c = 1;
    return isNew;
}

double ExploreTask::reward(const World&, const Agent& agent, const StepStart&) {
    return mark(agent.position) ? 1.0 : 0.0;
}

}  // namespace orbilon
