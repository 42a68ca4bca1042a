#pragma once
// A lock of the operating system that keeps other processes out of a directory while it is
// held, and that the system drops when the process ends, however it ends: on POSIX flock() on
// the directory itself (no file to create, none to delete), on Windows a byte-range lock on a
// file in the directory, opened without sharing for deletion so that it cannot go while it is
// held. Exclusive for one writer; shared for readers, which creates no file.

#include <cstdint>
#include <memory>
#include <string>

namespace kelmora::platform {

class DirectoryLock {
  public:
    enum class Mode { Exclusive, Shared };
    enum class Outcome {
        Taken,
        Held,         // another process holds it (exclusive, or shared against exclusive)
        Unavailable,  // the directory cannot be locked (missing, no rights)
    };

    // What the lock of `dir` is taken on: the directory (POSIX) or the file `lockFile` in it
    // (Windows). Messages name it.
    static std::string lockedPath(const std::string& dir, const std::string& lockFile);
    // Whether the lock is a file in the directory (Windows) rather than the directory itself.
    static bool usesAFile();

    // Takes the lock at once or says why not; `taken` holds it on success (shared on Windows
    // while no lock file exists: nothing to hold, and no writer is there either).
    static Outcome take(const std::string& dir, const std::string& lockFile, Mode mode,
                        std::unique_ptr<DirectoryLock>& taken);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

  private:
    explicit DirectoryLock(std::intptr_t handle) : handle_(handle) {}
    std::intptr_t handle_;  // a descriptor, or a HANDLE on Windows; -1 for none
};

}  // namespace kelmora::platform
