#include <cstdio>
#include <filesystem>

#include "app/client_lock.h"
#include "cli/commands.h"
#include "core/text_case.h"
#include "data/catalogue.h"
#include "paradox/table_creator.h"
#include "paradox/table_family.h"
#include "paradox/table_repair.h"
#include "platform/file_name.h"
#include "platform/local_time.h"
#include "platform/utf8_path.h"

namespace kelmora::cli {
namespace {

// The suite's lock files beside the table: while one lies there, a program of the suite may
// have the table open, or died and left it.
std::string lockFilesBeside(const std::string& table) {
    const std::filesystem::path path = utf8Path(table);
    const std::string dir = path.has_parent_path() ? utf8Text(path.parent_path()) : ".";
    std::string found;
    for (const std::string& name : {std::string("PARADOX.LCK"), std::string("PDOXUSRS.LCK"),
                                    utf8Text(path.stem()) + ".LCK"}) {
        auto lock = paradox::findFileIgnoringCase(platform::realFileSystem(), dir, name);
        if (lock.isOk() && !lock.value().empty())
            found += (found.empty() ? "" : ", ") + platform::baseName(lock.value());
    }
    return found;
}

// The engine's messages start with the table's name, which the line already shows.
std::string withoutName(const std::string& message, const std::string& table) {
    const std::string prefix = platform::baseName(table) + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

int repairTables(const std::vector<std::string>& typed, const TableAccess& access, bool ignoreLocks,
                 std::ostream& out, std::ostream& err) {
    std::vector<std::string> tables;
    for (const auto& t : typed) tables.push_back(tablePathIgnoringCase(t));
    // Every name must be a table before any is touched.
    for (const auto& t : tables) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(utf8Path(t), ec)) {
            err << "Fehler: " << t << ": Tabelle nicht gefunden\n";
            return 2;
        }
        if (!equalsIgnoringCase(utf8Text(utf8Path(t).extension()), ".db")) {
            err << "Fehler: " << t << ": ist keine Tabelle (.DB)\n";
            return 2;
        }
    }
    const paradox::OpenOptions options{access.password, access.codePageOverride};
    bool unmended = false;
    for (const auto& t : tables) {
        const std::string locks = lockFilesBeside(t);
        if (!locks.empty()) {
            if (!ignoreLocks) {
                out << t << ": nicht repariert: im Verzeichnis liegt " << locks
                    << "; ein Programm der Suite hat die Tabelle womöglich offen. Schließen Sie "
                       "KMV.curo und KMV.velbo (ist die Datei von einem Absturz übrig: "
                       "--ignore-locks)\n";
                unmended = true;
                continue;
            }
            out << t << ": Sperrdateien übergangen (--ignore-locks): " << locks << "\n";
        }
        // No other Kelmora may write in the directory meanwhile (a run, a restore, a repair).
        const std::filesystem::path where = utf8Path(t);
        auto held = app::ClientLock::acquire(where.has_parent_path() ? utf8Text(where.parent_path())
                                                                     : std::string("."));
        if (!held.isOk()) {
            out << t << ": nicht repariert: " << held.status().message() << "\n";
            unmended = true;
            continue;
        }
        // A secondary index the suite needs whose files are gone or unreadable is made anew from
        // the suite's definition of the table (the field it orders by); the repair fills it.
        bool added = false;
        const std::string name = utf8Text(where.filename());
        for (const auto& field : data::requiredIndexFields(name)) {
            auto table = paradox::Table::open(platform::realFileSystem(), t, options);
            if (!table.isOk() || table.value()->rowsInIndexOrder(field).isOk()) continue;
            char suffix[4];
            std::snprintf(suffix, sizeof suffix, "%02X", table.value()->fieldIndex(field) + 1);
            table.value().reset();
            // Files that are there but unreadable are kept beside the table before the index
            // is made anew (the repair's own backup comes after).
            std::vector<std::string> kept;
            for (const char* kind : {".X", ".Y"}) {
                auto existing = paradox::findFileIgnoringCase(
                    platform::realFileSystem(), utf8Text(where.parent_path()),
                    name.substr(0, name.find_last_of('.')) + kind + suffix);
                if (existing.isOk() && !existing.value().empty()) kept.push_back(existing.value());
            }
            if (!kept.empty()) {
                const std::filesystem::path aside = utf8Path(
                    joinPath(joinPath(utf8Text(where.parent_path()), paradox::kRepairBackupDir),
                             name.substr(0, name.find_last_of('.')) + "-Index-" +
                                 localTimeText("%Y%m%d-%H%M%S")));
                std::error_code ec;
                std::filesystem::create_directories(aside, ec);
                for (const auto& file : kept)
                    if (!ec)
                        std::filesystem::copy_file(
                            utf8Path(file), aside / utf8Path(file).filename(),
                            std::filesystem::copy_options::overwrite_existing, ec);
                if (ec) {
                    out << t << ": nicht repariert: der beschädigte Sekundärindex auf " << field
                        << " kann nicht gesichert werden: "
                        << platform::germanSystemError(ec.value()) << "\n";
                    unmended = true;
                    continue;
                }
                out << t << ": beschädigter Sekundärindex auf " << field << " gesichert in "
                    << utf8Text(aside) << "\n";
            }
            if (Status s =
                    paradox::addSecondaryIndex(platform::realFileSystem(), t, field, options);
                !s.isOk()) {
                out << t << ": nicht repariert: der Sekundärindex auf " << field
                    << " lässt sich nicht anlegen: " << withoutName(s.message(), t) << "\n";
                unmended = true;
                continue;
            }
            out << t << ": Sekundärindex auf dem Feld " << field
                << ", den die Suite braucht, neu angelegt\n";
            added = true;
        }
        auto repaired = paradox::repairTable(platform::realFileSystem(), t, options);
        if (!repaired.isOk()) {
            out << t << ": nicht repariert: " << withoutName(repaired.status().message(), t)
                << "\n";
            unmended = true;
            continue;
        }
        const paradox::RepairReport& report = repaired.value();
        if (report.inOrder()) {
            if (!added) out << t << ": in Ordnung, nichts zu reparieren\n";
            continue;
        }
        if (!report.backupDir.empty())
            out << t << ": Sicherung der Tabellenfamilie in " << report.backupDir << "\n";
        for (const auto& change : report.changes) out << t << ": " << change << "\n";
        for (const auto& left : report.unmendable)
            out << t << ": nicht reparierbar: " << withoutName(left, t) << "\n";
        unmended = unmended || !report.unmendable.empty();
    }
    return unmended ? 1 : 0;
}

}  // namespace kelmora::cli
