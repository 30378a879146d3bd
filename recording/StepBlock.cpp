#include <orbilon/recording/StepBlock.h>

#include <cstring>

#include <orbilon/recording/RecordedStep.h>
#include <orbilon/recording/RecordingFormat.h>
#include <orbilon/recording/RecordingShape.h>

namespace orbilon {

StepBlock::StepBlock(const RecordingShape& shape, std::size_t capacity) : rowCapacity(capacity) {
    for (const RecordingFormat::Series& s : RecordingFormat::series()) {
        rowBytes.push_back(s.rowLength(shape) * RecordingFormat::elementSize(s.element));
        columns.emplace_back(rowBytes.back() * capacity);
    }
    perRowContacts.reserve(capacity);
}

void StepBlock::add(const RecordedStep& step) {
    const auto& all = RecordingFormat::series();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (rowBytes[i] == 0) continue;
        std::memcpy(columns[i].data() + count * rowBytes[i], RecordingFormat::data(step, all[i].id), rowBytes[i]);
    }
    contactValues.insert(contactValues.end(), step.contacts.begin(), step.contacts.end());
    perRowContacts.push_back(step.contactCount());
    ++count;
}

void StepBlock::clear() {
    count = 0;
    contactValues.clear();
    perRowContacts.clear();
}

}  // namespace orbilon
