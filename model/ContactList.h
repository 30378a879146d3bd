#pragma once

// Internal to the library: not installed, not part of its interface.

#include <cstddef>
#include <vector>

#include <orbilon/model/Body.h>
#include <orbilon/model/ContactPair.h>

namespace orbilon {

// A step's contact pairs with their points, in the order the pair tests made
// them; the storage is reused from step to step.
//
// Every point is filed with its owner: the owner keeps the numbers of its
// first and last point (and which list they belong to), each point the
// number of the owner's next, so the owner's points can be walked in making
// order without storage of its own.
// A point's number is twice its pair's index, plus 1 for the second point.
class ContactList {
public:
    // Inline, as is the filing: every contact of every step comes this way.
    void add(const ContactPoint& first, const ContactPoint& second, double overlap) {
        pairs.emplace_back(first, second, overlap);
        const int number = static_cast<int>(pairs.size() - 1) * 2;
        file(number);
        file(number + 1);
    }
    void addOneSided(const ContactPoint& first, double overlap) {
        pairs.emplace_back(first, overlap);
        file(static_cast<int>(pairs.size() - 1) * 2);
    }
    // Forgets the pairs, and the owners forget the points this list filed
    // with them (as Body::clearContacts has them do).
    void clear();
    void reserve(std::size_t pairCount) {
        pairs.reserve(pairCount);
        owners.reserve(2 * pairCount);
    }

    bool empty() const { return pairs.empty(); }
    std::size_t size() const { return pairs.size(); }
    ContactPair& operator[](std::size_t i) { return pairs[i]; }
    const ContactPair& operator[](std::size_t i) const { return pairs[i]; }
    std::vector<ContactPair>::iterator begin() { return pairs.begin(); }
    std::vector<ContactPair>::iterator end() { return pairs.end(); }
    std::vector<ContactPair>::const_iterator begin() const { return pairs.begin(); }
    std::vector<ContactPair>::const_iterator end() const { return pairs.end(); }

    ContactPoint& point(int number) {
        ContactPair& pair = pairs[static_cast<std::size_t>(number >> 1)];
        return (number & 1) != 0 ? pair.second : pair.first;
    }
    const ContactPoint& point(int number) const {
        const ContactPair& pair = pairs[static_cast<std::size_t>(number >> 1)];
        return (number & 1) != 0 ? pair.second : pair.first;
    }

    // The points `owner` takes the force of, in making order.
    template <typename List, typename Point>
    class Points {
    public:
        class iterator {
        public:
            iterator(List* list, int number) : list(list), number(number) {}
            Point& operator*() const { return list->point(number); }
            Point* operator->() const { return &list->point(number); }
            iterator& operator++() {
                number = list->point(number).nextOfOwner;
                return *this;
            }
            bool operator!=(const iterator& o) const { return number != o.number; }
            bool operator==(const iterator& o) const { return number == o.number; }

        private:
            List* list;
            int number;
        };
        Points(List& list, int first) : list(&list), first(first) {}
        iterator begin() const { return iterator(list, first); }
        iterator end() const { return iterator(list, -1); }
        bool empty() const { return first < 0; }
        std::size_t size() const {
            std::size_t n = 0;
            for (auto it = begin(); it != end(); ++it) ++n;
            return n;
        }
        Point& operator[](std::size_t i) const {
            auto it = begin();
            while (i-- > 0) ++it;
            return *it;
        }

    private:
        List* list;
        int first;
    };
    Points<ContactList, ContactPoint> pointsOf(const Body& owner) {
        return Points<ContactList, ContactPoint>(*this, firstPointOf(owner));
    }
    Points<const ContactList, const ContactPoint> pointsOf(const Body& owner) const {
        return Points<const ContactList, const ContactPoint>(*this, firstPointOf(owner));
    }
    bool hasPointsOf(const Body& owner) const { return firstPointOf(owner) >= 0; }

private:
    // An owner whose points are not this list's starts afresh: it was last
    // filed with another list, or forgot its points (Body::clearContacts).
    void file(int number) {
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
    int firstPointOf(const Body& owner) const {
        return owner.filedWith == this ? owner.firstContactPoint : -1;
    }

    std::vector<ContactPair> pairs;
    std::vector<Body*> owners;  // each owner the list filed points with since it was cleared
};

}  // namespace orbilon
