#include <orbilon/model/ContactList.h>

#include <orbilon/model/Body.h>

namespace orbilon {

void ContactList::add(const ContactPoint& first, const ContactPoint& second, double overlap) {
    ContactPair& pair = pairs.emplace_back();
    pair.first = first;
    pair.second = second;
    pair.twoSided = true;
    pair.overlap = overlap;
    const int number = static_cast<int>(pairs.size() - 1) * 2;
    file(number);
    file(number + 1);
}

void ContactList::addOneSided(const ContactPoint& first, double overlap) {
    ContactPair& pair = pairs.emplace_back();
    pair.first = first;
    pair.overlap = overlap;
    file(static_cast<int>(pairs.size() - 1) * 2);
}

void ContactList::clear() {
    for (Body* owner : owners) {
        if (owner->filedWith != this) continue;
        owner->firstContactPoint = -1;
        owner->lastContactPoint = -1;
    }
    owners.clear();
    pairs.clear();
}

// An owner whose points are not this list's starts afresh: it was last filed
// with another list, or forgot its points (Body::clearContacts).
void ContactList::file(int number) {
    ContactPoint& p = point(number);
    p.nextOfOwner = -1;
    Body& owner = *p.owner;
    const int last = owner.lastContactPoint;
    const bool continues = owner.filedWith == this && last >= 0 && last < number &&
                           point(last).owner == &owner && point(last).nextOfOwner == -1;
    if (continues) {
        point(last).nextOfOwner = number;
    } else {
        owner.filedWith = this;
        owner.firstContactPoint = number;
        owners.push_back(&owner);
    }
    owner.lastContactPoint = number;
}

int ContactList::firstPointOf(const Body& owner) const {
    return owner.filedWith == this ? owner.firstContactPoint : -1;
}

ContactList::Points<ContactList, ContactPoint> ContactList::pointsOf(const Body& owner) {
    return Points<ContactList, ContactPoint>(*this, firstPointOf(owner));
}

ContactList::Points<const ContactList, const ContactPoint> ContactList::pointsOf(
    const Body& owner) const {
    return Points<const ContactList, const ContactPoint>(*this, firstPointOf(owner));
}

}  // namespace orbilon
