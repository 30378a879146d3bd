/*
 * Unhooks owners from a list through raw pointers, so those bodies must still be alive.
 */
#include <orbilon/model/ContactList.h>

#include <orbilon/model/Body.h>

namespace orbilon {

void ContactList::clear() {
    for (Body* owner : owners) {
        // Numbers another list has filed since must survive.
        if (owner->filedWith != this) continue;
        owner->firstContactPoint = -1;
        owner->lastContactPoint = -1;
    }
    owners.clear();
    pairs.clear();
}

}  // namespace orbilon
