/*
 * Scores each step by projecting the midpoint's displacement on the heading held before the step,
 * so moving backwards counts negative and moving sideways counts nothing.
 */
#include <orbilon/scenario/ForwardTask.h>

#include <orbilon/scenario/Agent.h>

namespace orbilon {

EpisodeStart ForwardTask::drawStart(EpisodeRandom& random, const SceneFile& scene) const {
    return randomize ? EpisodeStart::shifted(scene, random) : EpisodeStart(scene);
}

double ForwardTask::reward(const World&, const Agent& agent, const StepStart& before) {
    const Vector2& after = agent.position;
    return (after.x - before.midpoint.x) * before.heading.x +
           (after.y - before.midpoint.y) * before.heading.y;
}

}  // namespace orbilon
