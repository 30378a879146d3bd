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

// An owner whose last point is not one of this list's starts afresh: it was
// last filed with another list, or with this one before it was cleared.
void ContactList::file(int number) {
    ContactPoint& p = point(number);
    p.nextOfOwner = -1;
    Body& owner = *p.owner;
    const int last = owner.lastContactPoint;
    const bool continues = last >= 0 && last < number && point(last).owner == &owner &&
                           point(last).nextOfOwner == -1;
    if (continues) {
        point(last).nextOfOwner = number;
    } else {
        owner.firstContactPoint = number;
    }
    owner.lastContactPoint = number;
}

ContactList::Points<ContactList, ContactPoint> ContactList::pointsOf(const Body& owner) {
    return Points<ContactList, ContactPoint>(*this, owner.firstContactPoint);
}

ContactList::Points<const ContactList, const ContactPoint> ContactList::pointsOf(
    const Body& owner) const {
    return Points<const ContactList, const ContactPoint>(*this, owner.firstContactPoint);
}

}  // namespace orbilon
