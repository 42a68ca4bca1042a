/*
 * Implements DirectoryLock on Windows with a one-byte LockFileEx range on a lock file inside the
 * directory. Exclusive mode creates the file when needed and locks the byte exclusively. Shared
 * mode only opens an existing file and locks it shared. The handle stays in the object until the
 * destructor unlocks and closes it.
 */
#include <windows.h>

#include "platform/directory_lock.h"
#include "platform/utf8_path.h"

namespace kelmora::platform {

std::string DirectoryLock::lockedPath(const std::string& dir, const std::string& lockFile) {
    return joinPath(dir, lockFile);
}

bool DirectoryLock::usesAFile() {
    return true;
}

DirectoryLock::Outcome DirectoryLock::take(const std::string& dir, const std::string& lockFile,
                                           Mode mode, std::unique_ptr<DirectoryLock>& taken) {
    const std::wstring wide = utf8Path(joinPath(dir, lockFile)).wstring();
    if (mode == Mode::Shared) {
        // No file, no writer; a file is locked shared while it is read.
        HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            // Only a sharing violation counts as Held. Any other failure to open, such as a
            // missing file, gives a taken lock with handle -1, which the destructor skips.
            if (::GetLastError() == ERROR_SHARING_VIOLATION) return Outcome::Held;
            taken.reset(new DirectoryLock(-1));
            return Outcome::Taken;
        }
        // Every mode locks byte 0 with length 1, so shared and exclusive holders conflict on that
        // same range.
        OVERLAPPED whole{};
        if (!::LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
            ::CloseHandle(h);
            return Outcome::Held;
        }
        taken.reset(new DirectoryLock(reinterpret_cast<std::intptr_t>(h)));
        return Outcome::Taken;
    }
    // Not shared for deletion: the file cannot go while it is held.
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? Outcome::Held : Outcome::Unavailable;
    OVERLAPPED whole{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        ::CloseHandle(h);
        return Outcome::Held;
    }
    taken.reset(new DirectoryLock(reinterpret_cast<std::intptr_t>(h)));
    return Outcome::Taken;
}

DirectoryLock::~DirectoryLock() {
    if (handle_ == -1) return;
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    // The range released must match the one locked: one byte at offset 0.
    OVERLAPPED whole{};
    ::UnlockFileEx(h, 0, 1, 0, &whole);
    ::CloseHandle(h);
}

}  // namespace kelmora::platform
