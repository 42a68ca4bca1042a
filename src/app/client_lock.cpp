#include "app/client_lock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>

#include "core/text_case.h"
#include "platform/utf8_path.h"

namespace kelmora::app {

std::vector<std::string> suiteLockFiles(platform::FileSystem& fs, const std::string& clientDir) {
    std::vector<std::string> found;
    auto names = fs.list(clientDir);
    if (!names.isOk()) return found;
    for (const auto& name : names.value()) {
        const std::string lower = lowerCase(name);
        const bool lockFile = lower == "paradox.lck" || lower == "pdoxusrs.lck" ||
                              (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".lck") == 0);
        if (lockFile) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string suiteLocksMessage(const std::string& client, const std::vector<std::string>& found) {
    std::string names;
    for (const auto& f : found) names += (names.empty() ? "" : ", ") + f;
    return "Die Tabellen von Mandant " + client + " scheinen geöffnet zu sein (" + names +
           " gefunden). Bitte KMV.curo und KMV.velbo auf allen Arbeitsplätzen schließen.";
}

std::string suiteLocksIgnoredLine(const std::vector<std::string>& found) {
    std::string names;
    for (const auto& f : found) names += (names.empty() ? "" : ", ") + f;
    return "Sperrdateien der Suite (" + names +
           ") auf ausdrücklichen Wunsch übergangen: die Umstellung läuft trotzdem.";
}

std::string clientHeldMessage(const std::string& lockPath) {
    return "Mandant wird bereits bearbeitet: ein anderes Kelmora (Assistent oder Kommandozeile) "
           "hält die Sperre " +
           lockPath + ". Bitte warten, bis es fertig ist.";
}

Result<std::unique_ptr<ClientLock>> ClientLock::acquire(const std::string& clientDir, Mode mode) {
    std::string dir = clientDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
#ifdef _WIN32
    const std::string path = joinPath(dir, kClientLockFile);
    const std::string cannotCreate = "Die Sperrdatei " + path +
                                     " kann nicht angelegt werden; ohne sie ist nicht sicher, "
                                     "dass nur ein Programm den Mandanten bearbeitet.";
#else
    const std::string path = dir;
    const std::string cannotCreate = "Das Mandantenverzeichnis " + dir +
                                     " kann nicht gesperrt werden; ohne die Sperre ist nicht "
                                     "sicher, dass nur ein Programm den Mandanten bearbeitet.";
#endif
    const std::string held = clientHeldMessage(path);
#ifdef _WIN32
    const std::wstring wide = utf8Path(path).wstring();
    if (mode == Mode::Shared) {
        // No file, no writer; a file is locked shared while it is read.
        HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_SHARING_VIOLATION) return Status::error(held);
            return std::unique_ptr<ClientLock>(new ClientLock(path, -1, -1));
        }
        OVERLAPPED whole{};
        if (!::LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
            ::CloseHandle(h);
            return Status::error(held);
        }
        return std::unique_ptr<ClientLock>(
            new ClientLock(path, reinterpret_cast<std::intptr_t>(h), -1));
    }
    // A byte-range lock: the system releases it when the process ends, however it ends. The
    // file is not shared for deletion, so it cannot go while it is held.
    HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Status::error(::GetLastError() == ERROR_SHARING_VIOLATION ? held : cannotCreate);
    OVERLAPPED whole{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        ::CloseHandle(h);
        return Status::error(held);
    }
    return std::unique_ptr<ClientLock>(
        new ClientLock(path, reinterpret_cast<std::intptr_t>(h), -1));
#else
    // The directory itself is locked: no file is created (a command refused for bad input
    // leaves nothing behind), and there is no lock file whose deletion could let a second
    // writer in. The system releases the lock when the process ends.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return Status::error(cannotCreate);
    if (::flock(dirFd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(dirFd);
        return Status::error(held);
    }
    return std::unique_ptr<ClientLock>(new ClientLock(dir, -1, dirFd));
#endif
}

ClientLock::~ClientLock() {
#ifdef _WIN32
    if (file_ != -1) {
        HANDLE h = reinterpret_cast<HANDLE>(file_);
        OVERLAPPED whole{};
        ::UnlockFileEx(h, 0, 1, 0, &whole);
        ::CloseHandle(h);
    }
#else
    for (std::intptr_t fd : {file_, dir_}) {
        if (fd < 0) continue;
        ::flock(static_cast<int>(fd), LOCK_UN);
        ::close(static_cast<int>(fd));
    }
#endif
}

}  // namespace kelmora::app
