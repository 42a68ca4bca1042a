#pragma once
// One writer at a time per client. Two guards, both taken before a run, a restore or a
// repair writes:
//  - the suite's own lock files (PARADOX.LCK, PDOXUSRS.LCK, <table>.LCK) in the client
//    directory say that KMV.curo or KMV.velbo may have the tables open and cached; the run
//    is refused unless the user knowingly goes on (the files may be stale after a crash);
//  - an exclusive lock of the operating system on "Kelmora.lock" in the client directory
//    keeps a second run of this program (wizard or command line) out. The system drops it
//    when the process ends, so a killed process does not block the next run.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result.h"
#include "paradox/file_system.h"

namespace kelmora::app {

// The suite's lock files found in the client directory (names as they are on disk).
std::vector<std::string> suiteLockFiles(paradox::FileSystem& fs, const std::string& clientDir);
// "Die Tabellen von Mandant … scheinen geöffnet zu sein (… gefunden). Bitte KMV.curo und
// KMV.velbo auf allen Arbeitsplätzen schließen."
std::string suiteLocksMessage(const std::string& client, const std::vector<std::string>& found);
// The log line that records going on despite the suite's lock files.
std::string suiteLocksIgnoredLine(const std::vector<std::string>& found);

class ClientLock {
  public:
    // Takes the lock at once or fails with a German message naming the lock file.
    static Result<std::unique_ptr<ClientLock>> acquire(const std::string& clientDir);
    ~ClientLock();
    ClientLock(const ClientLock&) = delete;
    ClientLock& operator=(const ClientLock&) = delete;

    const std::string& path() const { return path_; }

  private:
    ClientLock(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
    std::string path_;
    std::intptr_t handle_;  // a descriptor, or a HANDLE on Windows
};

inline constexpr const char* kClientLockFile = "Kelmora.lock";

}  // namespace kelmora::app
