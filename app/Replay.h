#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <orbilon/app/SceneView.h>
#include <orbilon/model/SimulationWorld.h>
#include <orbilon/recording/RecordedStep.h>
#include <orbilon/scenario/Lesion.h>

namespace orbilon {

class RecordedScene;
class RecordingReader;

// A recorded run, shown in the window as it was: the world the window drew
// at each recorded step, and the senses, contacts and neurons recorded
// there. Nothing is simulated: a step moves the run's clock on by one of its
// steps, showing the last recorded step at or before it, so that the
// window's pacing and speeds play the run in its own time. Callers hold the
// simulation lock once the window runs.
class Replay : public SimulationWorld, public SceneView {
public:
    // Throws RecordingError naming the file and what is wrong with it: not a
    // recording, damaged, of another format version, or a first step that
    // cannot be read.
    explicit Replay(const std::string& path);
    ~Replay() override;

    const std::string& path() const;
    // False for a file its writer did not close (PATH.partial of a run that
    // was killed, or still records): it holds the steps up to its last flush.
    bool complete() const;
    // The recorded steps, 0 to rowCount() - 1, in order.
    std::uint64_t rowCount() const;
    // The recorded step shown now.
    std::uint64_t shownRow() const;
    // The run's step number of a recorded step.
    std::uint64_t stepOfRow(std::uint64_t row) const;
    // Shows recorded step `row` (the last one beyond the end).
    void seekRow(std::uint64_t row);
    bool atEnd() const;
    // What went wrong reading a recorded step; the one shown before stays.
    const std::string& problem() const { return readProblem; }

    // The run's own step length.
    double timeStep() override;
    // One step of the run's time on; nothing at the end.
    void step() override;
    void draw(Painter& painter) override;

    std::vector<World::ContactView> contacts() const override;
    std::optional<Vector2> grabbedPoint() const override;
    bool senses(AgentSenses& senses) const override;
    // "end of the recording" there.
    std::optional<std::string> episodeEnd() const override;

    // What Lesion::describe() wrote, read back; a text it cannot have
    // written is no lesion.
    static Lesion lesionFromText(const std::string& text);

private:
    void moveTo(std::uint64_t step);
    // Reads the recorded step shown into `row`, once.
    void load() const;

    std::unique_ptr<RecordingReader> reader;
    std::unique_ptr<RecordedScene> scene;
    // The run's step the window is at; the recorded step shown is the last
    // one at or before it.
    std::uint64_t cursor = 0;
    std::uint64_t cursorRow = 0;
    mutable RecordedStep row;
    mutable std::uint64_t loadedRow;
    mutable std::string readProblem;
    std::vector<Lesion> lesions;
};

}  // namespace orbilon
