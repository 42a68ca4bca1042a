#pragma once
// One writer at a time per client. Two guards, both taken before a run, a restore or a
// repair writes:
//  - the suite's own lock files (PARADOX.LCK, PDOXUSRS.LCK, <table>.LCK) in the client
//    directory say that KMV.curo or KMV.velbo may have the tables open and cached; the run
//    is refused unless the user knowingly goes on (the files may be stale after a crash);
//  - an exclusive lock of the operating system keeps a second run of this program (wizard or
//    command line) out: on POSIX on the client directory itself (no file to create, none to
//    delete), on Windows on "Kelmora.lock" in the client directory, which cannot be deleted
//    while it is held. The system drops it when the process ends, so a killed process does
//    not block the next run.
// Commands that only read take a shared lock, which creates no file: they are refused while
// a writer holds the client, and a writer is refused while they read.

#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "platform/directory_lock.h"
#include "platform/file_system.h"

namespace kelmora::app {

// The suite's lock files found in the client directory (names as they are on disk).
std::vector<std::string> suiteLockFiles(platform::FileSystem& fs, const std::string& clientDir);
// "Die Tabellen von Mandant … scheinen geöffnet zu sein (… gefunden). Bitte KMV.curo und
// KMV.velbo auf allen Arbeitsplätzen schließen."
std::string suiteLocksMessage(const std::string& client, const std::vector<std::string>& found);
// The log line that records going on despite the suite's lock files.
std::string suiteLocksIgnoredLine(const std::vector<std::string>& found);

class ClientLock {
  public:
    enum class Mode { Exclusive, Shared };
    // Takes the lock at once or fails with a German message naming the lock file. Shared
    // creates nothing.
    static Result<std::unique_ptr<ClientLock>> acquire(const std::string& clientDir,
                                                       Mode mode = Mode::Exclusive);
    ~ClientLock();
    ClientLock(const ClientLock&) = delete;
    ClientLock& operator=(const ClientLock&) = delete;

    // What is locked: the lock file (Windows) or the client directory.
    const std::string& path() const { return path_; }

  private:
    ClientLock(std::string path, std::unique_ptr<platform::DirectoryLock> lock)
        : path_(std::move(path)), lock_(std::move(lock)) {}
    std::string path_;
    std::unique_ptr<platform::DirectoryLock> lock_;
};

// The message for a client that a run holds, for commands that only read.
std::string clientHeldMessage(const std::string& lockPath);

inline constexpr const char* kClientLockFile = "Kelmora.lock";

}  // namespace kelmora::app
