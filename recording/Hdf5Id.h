#pragma once

#include <hdf5.h>

namespace orbilon {

// Owns an HDF5 identifier and closes it with the function for its kind.
class Hdf5Id {
public:
    using Closer = herr_t (*)(hid_t);

    Hdf5Id() = default;
    Hdf5Id(hid_t id, Closer closer) : id(id), closer(closer) {}
    ~Hdf5Id() { close(); }
    Hdf5Id(Hdf5Id&& other) noexcept : id(other.id), closer(other.closer) { other.id = H5I_INVALID_HID; }
    Hdf5Id& operator=(Hdf5Id&& other) noexcept {
        if (this != &other) {
            close();
            id = other.id;
            closer = other.closer;
            other.id = H5I_INVALID_HID;
        }
        return *this;
    }
    Hdf5Id(const Hdf5Id&) = delete;
    Hdf5Id& operator=(const Hdf5Id&) = delete;

    hid_t get() const { return id; }
    bool valid() const { return id >= 0; }
    // Forgets the id without closing it.
    void abandon() { id = H5I_INVALID_HID; }
    // The closing function's status; an invalid id closes as success.
    herr_t close() {
        herr_t status = 0;
        if (id >= 0) status = closer(id);
        id = H5I_INVALID_HID;
        return status;
    }

private:
    hid_t id = H5I_INVALID_HID;
    Closer closer = nullptr;
};

}  // namespace orbilon
