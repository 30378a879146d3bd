#pragma once

#include <cstddef>
#include <vector>

#include <orbilon/math/Vector2.h>

namespace orbilon {

// A world's state as a flat list of numbers, written in a fixed order by the
// world and its bodies and read back in the same order. Clearing keeps the
// storage, so saving again allocates nothing.
class StateBuffer {
public:
    void clear() {
        values.clear();
        cursor = 0;
    }
    void put(double v) { values.push_back(v); }
    void put(const Vector2& v) {
        values.push_back(v.x);
        values.push_back(v.y);
    }

    // Reading: rewind(), then take the numbers in the order they were put.
    void rewind() const { cursor = 0; }
    double take() const { return values[cursor++]; }
    Vector2 takeVector() const {
        const double x = values[cursor];
        const double y = values[cursor + 1];
        cursor += 2;
        return Vector2(x, y);
    }
    std::size_t position() const { return cursor; }

    std::size_t size() const { return values.size(); }
    const std::vector<double>& numbers() const { return values; }
    void assign(const std::vector<double>& numbers_) {
        values = numbers_;
        cursor = 0;
    }

private:
    std::vector<double> values;
    mutable std::size_t cursor = 0;
};

}  // namespace orbilon
