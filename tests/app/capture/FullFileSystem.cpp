/*
 * Covers a directory with a 64 KiB tmpfs in a separate mount namespace and uses up its space with
 * a filler file.
 */
#include "app/capture/FullFileSystem.h"

#include <cstdio>
#include <vector>

#include <sched.h>
#include <sys/mount.h>

namespace orbilon {

FullFileSystem::FullFileSystem(const std::string& path) : path(path) {
    // The tree must become private before tmpfs is mounted, or the mount could propagate to the
    // parent namespace.
    mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
              mount("tmpfs", path.c_str(), "tmpfs", 0, "size=64k") == 0;
}

FullFileSystem::~FullFileSystem() {
    if (mounted) {
        umount2(path.c_str(), MNT_DETACH);
    }
}

void FullFileSystem::fill() const {
    FILE* filler = std::fopen((path + "/filler").c_str(), "wb");
    if (filler == nullptr) {
        return;
    }
    // Without buffering, fwrite comes up short as soon as the space runs out.
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::vector<char> block(512, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
    }
    std::fclose(filler);
}

}  // namespace orbilon
