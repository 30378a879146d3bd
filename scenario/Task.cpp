/*
 * Turns a task's name into a new task object and keeps the list of names on offer. The list serves
 * callers and the message for an unknown name, while the choice itself is a chain of comparisons,
 * so a new task has to be entered in both.
 */
#include <orbilon/scenario/Task.h>

#include <stdexcept>

#include <orbilon/scenario/DiscriminateTask.h>
#include <orbilon/scenario/ExploreTask.h>
#include <orbilon/scenario/ForwardTask.h>

namespace orbilon {

Task::~Task() = default;

const std::vector<std::string>& Task::builtInNames() {
    static const std::vector<std::string> names{ForwardTask::taskName, ExploreTask::taskName,
                                                DiscriminateTask::taskName};
    return names;
}

std::unique_ptr<Task> Task::named(const std::string& name, bool randomizeStart) {
    if (name == ForwardTask::taskName) return std::make_unique<ForwardTask>(randomizeStart);
    if (name == ExploreTask::taskName) return std::make_unique<ExploreTask>(randomizeStart);
    if (name == DiscriminateTask::taskName) {
        // Refused rather than ignored, so that a caller who wants a fixed start is not given
        // random ones.
        if (!randomizeStart)
            throw std::invalid_argument(
                "the discriminate task draws every start: a fixed start is not available");
        return std::make_unique<DiscriminateTask>();
    }
    std::string known;
    for (const std::string& n : builtInNames()) known += (known.empty() ? "" : ", ") + n;
    throw std::invalid_argument("unknown task \"" + name + "\": expected one of " + known);
}

}  // namespace orbilon
