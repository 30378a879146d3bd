#pragma once

#include <memory>
#include <string>
#include <vector>

#include <orbilon/recording/RecordingShape.h>

namespace orbilon {

class Agent;
class Body;
class World;
struct RecordedStep;

// The world of a recording, built from its scene text, that shows any of its
// steps as the window drew it then: every body at its recorded pose, the
// drives' pushes and the eyes' cells, and the step counter. Nothing is
// simulated; its agents' controllers never decide. The eyes' rays are drawn
// from the cells as the agent sensed them, in single precision: a ray's end
// could fall a pixel off the live picture's only where the full-precision
// cell sat within about 1e-8 of a pixel's edge. Pushes the recording does
// not know (NaN) are drawn as none.
class RecordedScene {
public:
    // Throws RecordingError when the scene text does not read or does not
    // hold the recorded bodies.
    RecordedScene(const std::string& sceneText, const RecordingShape& shape, const std::string& fileName);
    ~RecordedScene();

    RecordedScene(const RecordedScene&) = delete;
    RecordedScene& operator=(const RecordedScene&) = delete;

    // Draw it (World::draw, CairoPicture) after show().
    World& world();
    void show(const RecordedStep& step);

private:
    class ReplayWorld;

    std::unique_ptr<ReplayWorld> replay;
    std::vector<Agent*> agents;
    std::vector<Body*> rows;
    RecordingShape layout;
    double eyeCells[14] = {};
};

}  // namespace orbilon
