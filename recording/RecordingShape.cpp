/*
 * Gives a step's arrays the row lengths that RecordingFormat computes for this shape, one resize
 * per series.
 */
#include <orbilon/recording/RecordingShape.h>

#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/RecordingFormat.h>

namespace orbilon {

void RecordingShape::size(RecordedStep& step) const {
    for (const RecordingFormat::Series& s : RecordingFormat::series())
        RecordingFormat::resize(step, s.id, s.rowLength(*this));
}

}  // namespace orbilon
