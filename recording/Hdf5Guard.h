#pragma once

#include <mutex>
#include <string>

namespace orbilon {

// Held around every stretch of calls into HDF5. A library built without
// thread safety gets all of them serialised by one mutex; Debian's is built
// with it, and then the guard only keeps HDF5 from printing its errors on
// this thread (they are reported as exceptions instead).
class Hdf5Guard {
public:
    Hdf5Guard();

    Hdf5Guard(const Hdf5Guard&) = delete;
    Hdf5Guard& operator=(const Hdf5Guard&) = delete;

    static bool libraryThreadSafe();

    // What the library's error stack says went wrong (the deepest message,
    // which names the system's reason when there is one); clears the stack.
    static std::string lastError();

private:
    std::unique_lock<std::recursive_mutex> lock;
};

}  // namespace orbilon
