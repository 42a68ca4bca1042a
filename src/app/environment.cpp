/*
 * Turns the program directory into what the front ends need: the conversions the installation
 * offers, judged by the program files found there, the directory of a client number, and when none
 * is found, a German message listing the clients that are there. Beside that it gives path,
 * temporary-directory, version and caption text.
 */
#include "app/environment.h"

#include <algorithm>

#include "app/backup.h"
#include "data/catalogue.h"
#include "paradox/table_family.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/windows_names.h"

namespace kelmora::app {

std::string withSeparator(const std::string& dir) {
    // An empty directory becomes the current one, "." with the separator.
    if (dir.empty()) return std::string(".") + platform::kPathSeparator;
    // A trailing '/' counts as a separator on every platform and is left as it is.
    return dir.back() == '/' || dir.back() == platform::kPathSeparator
               ? dir
               : dir + platform::kPathSeparator;
}

std::string privateTempDir() {
    std::string base = platform::temporaryDirectory();
    // "/tmp" stands in when the platform names no temporary directory.
    if (base.empty()) base = "/tmp";
    // One per user: previews copy residents' data there.
    return withSeparator(base) + "KELMORA" + platform::userTag();
}

std::string versionText() {
    return std::to_string(KELMORA_VERSION_MAJOR) + "." + std::to_string(KELMORA_VERSION_MINOR) +
           "." + std::to_string(KELMORA_VERSION_PATCH) + " Build " +
           std::to_string(KELMORA_BUILD_NUMBER);
}

std::string windowCaption() {
    return "KMV.Kelmora (Version " + versionText() +
           " BDE) - Umstellung von Pflegestufen auf Pflegegrade - Kelmora-Team";
}

std::vector<ProgramArea> programAreas(platform::FileSystem& fs, const std::string& programDir) {
    auto has = [&](const char* name) {
        std::string dir = programDir;
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        auto found = paradox::findFileIgnoringCase(fs, dir, name);
        return found.isOk() && !found.value().empty();
    };
    const bool curo = has("CURO.EXE");
    const bool velbo = has("VELBO.EXE");
    const bool tool = has("KelmoraTool.DLL");
    std::vector<ProgramArea> areas;
    using K = ProgramArea::Kind;
    // CURO.EXE and VELBO.EXE without KelmoraTool.DLL give one area, care levels for both; billing
    // needs VELBO.EXE and the DLL together.
    if (curo && velbo)
        areas.push_back({K::CareLevels, "Grundprogramme KMV.curo/KMV.velbo"});
    else if (curo)
        areas.push_back({K::CareLevels, "Grundprogramme KMV.curo"});
    else if (velbo)
        areas.push_back({K::CareLevels, "Grundprogramme KMV.velbo"});
    if (velbo && tool) areas.push_back({K::Billing, "Abrechnung und Kontierung KMV.velbo"});
    return areas;
}

std::string clientDirectory(platform::FileSystem& fs, const std::string& programDir,
                            const std::string& clientNumber) {
    // An empty number, "." or ".." would name the program directory or its parent, not a client.
    if (clientNumber.empty() || clientNumber == "." || clientNumber == "..") return {};
    // The suite's data lives on Windows: a device name or a name Windows cuts short is none.
    if (!platform::windowsNameProblem(clientNumber).empty()) return {};
    // A separator, a drive colon or a control character would make the number more than one name
    // inside the program directory.
    for (char c : clientNumber) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return {};
    }
    const std::string dir = withSeparator(programDir) + clientNumber;
    return fs.isDirectory(dir) ? dir : std::string();
}

std::string clientNotFoundMessage(const std::string& clientNumber) {
    return "Mandant " + clientNumber + " nicht gefunden!";
}

std::vector<std::string> clientsIn(platform::FileSystem& fs, const std::string& programDir) {
    std::vector<std::string> clients;
    auto names = fs.list(programDir);
    if (!names.isOk()) return clients;
    for (const auto& name : names.value()) {
        const std::string dir = platform::joinPath(programDir, name);
        // The backup folder is skipped; a directory is a client only when it holds the residents'
        // table in any letter case.
        if (name == kBackupFolder || !fs.isDirectory(dir)) continue;
        auto table = paradox::findFileIgnoringCase(fs, dir, data::tables::kResidents);
        if (table.isOk() && !table.value().empty()) clients.push_back(name);
    }
    std::sort(clients.begin(), clients.end());
    return clients;
}

std::string clientNotFoundDetail(platform::FileSystem& fs, const std::string& programDir) {
    std::string dir = programDir;
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    std::string text = "Gesucht in " + dir;
    const auto clients = clientsIn(fs, programDir);
    if (clients.empty()) {
        text += std::string("; dort liegt kein Mandant (kein Verzeichnis mit ") +
                data::tables::kResidents + ").";
    } else {
        text += "; vorhandene Mandanten: ";
        for (std::size_t i = 0; i < clients.size(); ++i) text += (i ? ", " : "") + clients[i];
        text += ".";
    }
    // A quoted path ending in \" leaves the quote in the argument, hence the hint.
    if (!dir.empty() && dir.back() == '"')
        text +=
            " Das Programmverzeichnis endet mit einem Anführungszeichen: ein Pfad in "
            "Anführungszeichen darf nicht mit \\ enden.";
    return text;
}

}  // namespace kelmora::app
