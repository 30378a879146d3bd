/*
 * Binds a directory onto itself in a separate mount namespace, then remounts that bind read-only.
 */
#include "app/capture/ReadOnlyDirectory.h"

#include <sched.h>
#include <sys/mount.h>

namespace orbilon {

ReadOnlyDirectory::ReadOnlyDirectory(const std::string& path) : path(path) {
    mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (mounted) {
        // Linux ignores MS_RDONLY on the call that creates a bind, so a second call sets it.
        readOnly = mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
    if (mounted) {
        umount2(path.c_str(), MNT_DETACH);
    }
}

}  // namespace orbilon
