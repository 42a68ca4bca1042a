/*
 * Guards a client directory. ClientLock::acquire takes a shared or exclusive directory lock and
 * returns it wrapped, or returns a German error message for a lock that is already held or cannot
 * be taken. Separately, suiteLockFiles lists the suite's lock files in the directory. The message
 * helpers turn that list into a refusal, or into a note that the lock files were passed over.
 */
#include "app/client_lock.h"

#include <algorithm>
#include <cerrno>

#include "core/text_case.h"
#include "platform/path.h"

namespace kelmora::app {

std::vector<std::string> suiteLockFiles(platform::FileSystem& fs, const std::string& clientDir) {
    std::vector<std::string> found;
    auto names = fs.list(clientDir);
    // If the directory cannot be listed, the result is an empty list, the same as finding no lock
    // files.
    if (!names.isOk()) return found;
    for (const auto& name : names.value()) {
        const std::string lower = lowerCase(name);
        // Names are compared in lower case, so any spelling matches. A file named just ".lck"
        // (four characters) is not counted.
        const bool lockFile = lower == "paradox.lck" || lower == "pdoxusrs.lck" ||
                              (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".lck") == 0);
        if (lockFile) found.push_back(name);
    }
    // Sorting keeps the order of the listed names independent of the file system's listing order.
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
    using platform::DirectoryLock;
    std::string dir = clientDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    const std::string path = DirectoryLock::lockedPath(dir, kClientLockFile);
    std::unique_ptr<DirectoryLock> taken;
    switch (DirectoryLock::take(
        dir, kClientLockFile,
        mode == Mode::Shared ? DirectoryLock::Mode::Shared : DirectoryLock::Mode::Exclusive,
        taken)) {
        case DirectoryLock::Outcome::Taken:
            return std::unique_ptr<ClientLock>(new ClientLock(path, std::move(taken)));
        case DirectoryLock::Outcome::Held:
            return Status::error(clientHeldMessage(path));
        case DirectoryLock::Outcome::Unavailable:
            break;
    }
    // The Unavailable case ends up here, and the message depends on whether the platform's lock is
    // a file or the directory itself.
    if (DirectoryLock::usesAFile())
        return Status::error("Die Sperrdatei " + path +
                             " kann nicht angelegt werden; ohne sie ist nicht sicher, dass nur "
                             "ein Programm den Mandanten bearbeitet.");
    return Status::error("Das Mandantenverzeichnis " + dir +
                         " kann nicht gesperrt werden; ohne die Sperre ist nicht sicher, dass "
                         "nur ein Programm den Mandanten bearbeitet.");
}

ClientLock::~ClientLock() = default;

}  // namespace kelmora::app
