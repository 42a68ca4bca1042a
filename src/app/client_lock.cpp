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
#include "core/utf8_path.h"

namespace kelmora::app {

std::vector<std::string> suiteLockFiles(paradox::FileSystem& fs, const std::string& clientDir) {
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

Result<std::unique_ptr<ClientLock>> ClientLock::acquire(const std::string& clientDir) {
    std::string dir = clientDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::string path = dir + "/" + kClientLockFile;
    const std::string cannotCreate = "Die Sperrdatei " + path +
                                     " kann nicht angelegt werden; ohne sie ist nicht sicher, "
                                     "dass nur ein Programm den Mandanten bearbeitet.";
    const std::string held =
        "Mandant wird bereits bearbeitet: ein anderes Kelmora (Assistent oder Kommandozeile) "
        "hält die Sperre " +
        path + ". Bitte warten, bis es fertig ist.";
#ifdef _WIN32
    // A byte-range lock: the system releases it when the process ends, however it ends.
    HANDLE h = ::CreateFileW(utf8Path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Status::error(cannotCreate);
    OVERLAPPED whole{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        ::CloseHandle(h);
        return Status::error(held);
    }
    const std::intptr_t fd = reinterpret_cast<std::intptr_t>(h);
#else
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return Status::error(cannotCreate);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Status::error(held);
    }
#endif
    return std::unique_ptr<ClientLock>(new ClientLock(path, fd));
}

ClientLock::~ClientLock() {
#ifdef _WIN32
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    OVERLAPPED whole{};
    ::UnlockFileEx(h, 0, 1, 0, &whole);
    ::CloseHandle(h);
#else
    ::flock(static_cast<int>(handle_), LOCK_UN);
    ::close(static_cast<int>(handle_));
#endif
}

}  // namespace kelmora::app
