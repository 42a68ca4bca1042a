#include "app/client_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/text_case.h"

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
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Status::error("Die Sperrdatei " + path +
                             " kann nicht angelegt werden; ohne sie ist nicht sicher, dass nur "
                             "ein Programm den Mandanten bearbeitet.");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Status::error(
            "Mandant wird bereits bearbeitet: ein anderes Kelmora (Assistent "
            "oder Kommandozeile) hält die Sperre " +
            path + ". Bitte warten, bis es fertig ist.");
    }
    return std::unique_ptr<ClientLock>(new ClientLock(path, fd));
}

ClientLock::~ClientLock() {
    ::flock(handle_, LOCK_UN);
    ::close(handle_);
}

}  // namespace kelmora::app
