#include <orbilon/recording/Hdf5Guard.h>

#include <vector>

#include <hdf5.h>

namespace orbilon {

namespace {

std::recursive_mutex& libraryMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

herr_t collect(unsigned, const H5E_error2_t* error, void* data) {
    auto* messages = static_cast<std::vector<std::string>*>(data);
    if (error->desc != nullptr && *error->desc != '\0') messages->emplace_back(error->desc);
    return 0;
}

}  // namespace

bool Hdf5Guard::libraryThreadSafe() {
    static const bool safe = [] {
        hbool_t answer = 0;
        return H5is_library_threadsafe(&answer) >= 0 && answer != 0;
    }();
    return safe;
}

Hdf5Guard::Hdf5Guard() {
    // A recording whose write failed stays open (see RecordingFile), and the
    // library's own closing of open files at exit would crash on it. Refused,
    // harmlessly, when another user of the library (h5py) started it first.
    static const bool keptFromExit = H5dont_atexit() >= 0;
    (void)keptFromExit;
    if (!libraryThreadSafe()) lock = std::unique_lock<std::recursive_mutex>(libraryMutex());
    // The automatic printing is a setting of each thread's error stack.
    thread_local bool silenced = false;
    if (!silenced) {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        silenced = true;
    }
}

std::string Hdf5Guard::lastError() {
    std::vector<std::string> messages;
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, collect, &messages);
    H5Eclear2(H5E_DEFAULT);
    if (messages.empty()) return "the HDF5 library gave no reason";
    // The system's own words, when a read or write failed, are in the message
    // that carries errno.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        const auto at = it->find("error message = '");
        if (at != std::string::npos) {
            const std::string rest = it->substr(at + 17);
            return rest.substr(0, rest.find('\''));
        }
    }
    return messages.back();
}

}  // namespace orbilon
