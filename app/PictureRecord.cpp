/*
 * Compares everything the record holds, so a field added to it must be compared here too, or its
 * changes go unnoticed.
 */
#include <orbilon/app/PictureRecord.h>

namespace orbilon {

bool PictureRecord::sameAs(const PictureRecord& other) const {
    return scene.sameAs(other.scene) && contacts.sameAs(other.contacts) && dragging == other.dragging &&
           dragFrom == other.dragFrom && dragTo == other.dragTo && sensesKnown == other.sensesKnown &&
           senses == other.senses && episodeEnd == other.episodeEnd && step == other.step &&
           stepLength == other.stepLength;
}

}  // namespace orbilon
