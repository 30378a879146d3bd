/*
 * Plays a recorded run back through the calls a live world answers. Moving only changes the clock:
 * moveTo() sets the cursor, the row it falls on and the step count, and leaves the file alone.
 * draw(), contacts() and senses() call load() first, which reads the current row at most once and
 * poses the scene from it. The row, its number and the read problem are mutable, so even these
 * const calls write shared state and need the simulation lock.
 */
#include <orbilon/app/Replay.h>

#include <algorithm>
#include <limits>
#include <sstream>

#include <orbilon/app/AgentSenses.h>
#include <orbilon/model/World.h>
#include <orbilon/recording/RecordedScene.h>
#include <orbilon/recording/RecordingError.h>
#include <orbilon/recording/RecordingReader.h>
#include <orbilon/scenario/Agent.h>
#include <orbilon/scenario/CtrnnController.h>

namespace orbilon {

namespace {
constexpr std::uint64_t noRow = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t contactColumns = 5;
const char* const endText = "end of the recording";

// "3" or "3-7" of Lesion::describe()'s inputs.
bool holdRange(const std::string& word, Lesion& lesion) {
    // "3-7" splits at the dash and holds inputs 3 to 7; "3" has no dash, so first and last are
    // both 3. Text that is not a number makes std::stoi throw, which ends as false.
    const std::string::size_type dash = word.find('-');
    try {
        const int first = std::stoi(word.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(word.substr(dash + 1));
        for (int input = first; input <= last; ++input) lesion.holdInput(input);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// "3=0.5" of its neurons.
bool clamp(const std::string& word, Lesion& lesion) {
    const std::string::size_type equals = word.find('=');
    if (equals == std::string::npos) return false;
    try {
        lesion.clampNeuron(std::stoi(word.substr(0, equals)), std::stod(word.substr(equals + 1)));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
}  // namespace

Replay::Replay(const std::string& path) : reader(std::make_unique<RecordingReader>(path)), loadedRow(noRow) {
    // Must come before moveTo(), which takes the first and last step number and so needs at least
    // one.
    if (reader->stepCount() == 0) throw RecordingError(path + ": the recording holds no step");
    scene = std::make_unique<RecordedScene>(reader->info().scene, reader->shape(), path);
    for (const std::string& text : reader->info().lesions) lesions.push_back(lesionFromText(text));
    moveTo(reader->stepNumbers().front());
    load();
    // load() keeps a read error as text; for the first step it becomes an exception, because there
    // is no earlier picture to stay with.
    if (!readProblem.empty()) throw RecordingError(readProblem);
}

Replay::~Replay() = default;

const std::string& Replay::path() const { return reader->path(); }

bool Replay::complete() const { return reader->complete(); }

std::uint64_t Replay::rowCount() const { return reader->stepCount(); }

std::uint64_t Replay::shownRow() const { return cursorRow; }

std::uint64_t Replay::stepOfRow(std::uint64_t r) const {
    return reader->stepNumbers()[std::min(r, rowCount() - 1)];
}

void Replay::seekRow(std::uint64_t r) { moveTo(stepOfRow(r)); }

bool Replay::atEnd() const { return cursor >= reader->stepNumbers().back(); }

void Replay::moveTo(std::uint64_t step_) {
    const std::vector<std::uint64_t>& numbers = reader->stepNumbers();
    cursor = std::clamp(step_, numbers.front(), numbers.back());
    // The row is the last one whose step is not beyond the cursor. With recorded steps 0, 10 and
    // 20 and the cursor at 14, upper_bound finds 20 at index 2, so row 1 is shown. The clamp above
    // keeps the cursor at or past the first step, so the subtraction cannot go below 0.
    cursorRow = static_cast<std::uint64_t>(std::upper_bound(numbers.begin(), numbers.end(), cursor) -
                                           numbers.begin()) - 1;
    setStepCount(static_cast<std::uint32_t>(cursor));
}

double Replay::timeStep() { return reader->timeStep(); }

void Replay::step() {
    // Where steps were recorded with gaps, the cursor may move on while the row, and so the
    // picture, stays.
    if (!atEnd()) moveTo(cursor + 1);
}

void Replay::load() const {
    if (loadedRow == cursorRow) return;
    try {
        reader->read(cursorRow, row);
        scene->show(row);
        readProblem.clear();
    } catch (const RecordingError& e) {
        readProblem = e.what();
    }
    // A step that cannot be read is not tried again frame after frame.
    loadedRow = cursorRow;
}

void Replay::draw(Painter& painter) {
    load();
    scene->world().draw(painter);
}

std::vector<World::ContactView> Replay::contacts() const {
    load();
    std::vector<World::ContactView> views;
    // Five values make one contact: two points and a number. With 12 values, groups start at 0 and
    // 5, and the incomplete rest is left out.
    for (std::size_t i = 0; i + contactColumns <= row.contacts.size(); i += contactColumns) {
        const double* c = row.contacts.data() + i;
        views.push_back({Vector2(c[0], c[1]), Vector2(c[2], c[3]), c[4]});
    }
    return views;
}

std::optional<Vector2> Replay::grabbedPoint() const { return std::nullopt; }

bool Replay::senses(AgentSenses& senses) const {
    if (reader->shape().agentCount == 0) return false;
    load();
    // Only the first agent's values are taken, from the front of each array.
    senses.inputs.assign(row.sensed.begin(), row.sensed.begin() + Agent::inputCount);
    senses.outputs.assign(row.outputs.begin(), row.outputs.begin() + Agent::outputCount);
    senses.neurons.clear();
    const std::size_t neurons = reader->shape().neuronCounts.front();
    for (std::size_t i = 0; i < neurons && i < row.neuronFiring.size(); ++i)
        senses.neurons.push_back(static_cast<float>(row.neuronFiring[i]));
    const Lesion& lesion = lesions.front();
    senses.heldInputs = lesion.heldMask();
    senses.clampedNeurons = 0;
    for (const Lesion::Clamp& c : lesion.clamps()) {
        // Bit n stands for neuron n, so a clamp on neuron 3 sets the value 8.
        if (c.neuron < CtrnnController::maxNeurons) senses.clampedNeurons |= std::uint64_t{1} << c.neuron;
    }
    return true;
}

std::optional<std::string> Replay::episodeEnd() const {
    return atEnd() ? std::optional<std::string>(endText) : std::nullopt;
}

Lesion Replay::lesionFromText(const std::string& text) {
    Lesion lesion;
    std::istringstream in(text);
    std::string word;
    // The parser for the words that follow, chosen by the last keyword. In "inputs 3-7; neurons
    // 2=0.5" the first word selects holdRange, "3-7;" loses its semicolon and is held, then
    // "neurons" switches to clamp. A word before either keyword, or one its parser refuses,
    // discards everything read so far.
    bool (*take)(const std::string&, Lesion&) = nullptr;
    while (in >> word) {
        if (!word.empty() && word.back() == ';') word.pop_back();
        if (word == "none") continue;
        if (word == "inputs") {
            take = holdRange;
        } else if (word == "neurons") {
            take = clamp;
        } else if (take == nullptr || !take(word, lesion)) {
            return Lesion();
        }
    }
    return lesion;
}

}  // namespace orbilon
