/*
 * Implements DirectoryLock on POSIX by opening the directory itself read-only and taking a
 * non-blocking flock on that descriptor. The lock object keeps the descriptor until it is
 * destroyed.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/directory_lock.h"

namespace kelmora::platform {

std::string DirectoryLock::lockedPath(const std::string& dir, const std::string&) {
    return dir;
}

bool DirectoryLock::usesAFile() {
    return false;
}

DirectoryLock::Outcome DirectoryLock::take(const std::string& dir, const std::string&, Mode mode,
                                           std::unique_ptr<DirectoryLock>& taken) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Outcome::Unavailable;
    // LOCK_NB makes a held lock report Held at once instead of waiting, and the descriptor is
    // closed so that the failed attempt leaves nothing open.
    if (::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(fd);
        return Outcome::Held;
    }
    taken.reset(new DirectoryLock(fd));
    return Outcome::Taken;
}

DirectoryLock::~DirectoryLock() {
    if (handle_ < 0) return;
    ::flock(static_cast<int>(handle_), LOCK_UN);
    ::close(static_cast<int>(handle_));
}

}  // namespace kelmora::platform
