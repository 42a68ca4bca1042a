/*
 * Repairs the tables named on the command line. First every name is resolved ignoring case and
 * checked to exist and to be a .DB table. Then each table is handled in turn. It is skipped while
 * lock files of the suite lie beside it, unless locks are to be ignored. Under a directory lock,
 * any required secondary index that cannot be read is rebuilt. Finally the table goes to the
 * repair. A failure is reported on stdout and the loop moves on; any table left unmended makes the
 * exit code 1.
 */
#include <cstdio>

#include "app/client_lock.h"
#include "app/file_copy.h"
#include "cli/commands.h"
#include "core/text_case.h"
#include "data/catalogue.h"
#include "paradox/table_creator.h"
#include "paradox/table_family.h"
#include "paradox/table_repair.h"
#include "platform/local_time.h"
#include "platform/path.h"

namespace kelmora::cli {
namespace {

// The suite's lock files beside the table: while one lies there, a program of the suite may
// have the table open, or died and left it.
std::string lockFilesBeside(platform::FileSystem& fs, const std::string& table) {
    const std::string dir = platform::parentDirectory(table);
    std::string found;
    // There are three candidates: two shared lock names and one named after the table, so A.DB
    // gives A.LCK. The names found are joined with commas.
    for (const std::string& name :
         {std::string("PARADOX.LCK"), std::string("PDOXUSRS.LCK"),
          platform::withoutExtension(platform::baseName(table)) + ".LCK"}) {
        auto lock = paradox::findFileIgnoringCase(fs, dir, name);
        // A failed search and an empty result both count as no lock.
        if (lock.isOk() && !lock.value().empty())
            found += (found.empty() ? "" : ", ") + platform::baseName(lock.value());
    }
    return found;
}

// The engine's messages start with the table's name, which the line already shows.
std::string withoutName(const std::string& message, const std::string& table) {
    const std::string prefix = platform::baseName(table) + ": ";
    // The prefix is removed only when it stands exactly at the start: for X.DB, "X.DB: broken"
    // becomes "broken".
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

}  // namespace

int repairTables(platform::FileSystem& fs, const std::vector<std::string>& typed,
                 const TableAccess& access, bool ignoreLocks, std::ostream& out,
                 std::ostream& err) {
    std::vector<std::string> tables;
    for (const auto& t : typed) tables.push_back(tablePathIgnoringCase(fs, t));
    // Every name must be a table before any is touched.
    for (const auto& t : tables) {
        if (!fs.exists(t)) {
            err << "Fehler: " << t << ": Tabelle nicht gefunden\n";
            // A bad name gives exit code 2 at the first one found, before any lock is taken or any
            // table is changed.
            return 2;
        }
        if (!paradox::isTableFileName(t)) {
            err << "Fehler: " << t << ": ist keine Tabelle (.DB)\n";
            return 2;
        }
    }
    const paradox::OpenOptions options{access.password, access.codePageOverride};
    bool unmended = false;
    for (const auto& t : tables) {
        const std::string locks = lockFilesBeside(fs, t);
        if (!locks.empty()) {
            if (!ignoreLocks) {
                out << t << ": nicht repariert: im Verzeichnis liegt " << locks
                    << "; ein Programm der Suite hat die Tabelle womöglich offen. Schließen Sie "
                       "KMV.curo und KMV.velbo (ist die Datei von einem Absturz übrig: "
                       "--ignore-locks)\n";
                unmended = true;
                // A locked table is counted as unmended, but the remaining tables are still
                // handled.
                continue;
            }
            out << t << ": Sperrdateien übergangen (--ignore-locks): " << locks << "\n";
        }
        // No other Kelmora may write in the directory meanwhile (a run, a restore, a repair).
        const std::string dir = platform::parentDirectory(t);
        // held lives until the end of this table's iteration, so the lock covers both the index
        // work and the repair.
        auto held = app::ClientLock::acquire(dir);
        if (!held.isOk()) {
            out << t << ": nicht repariert: " << held.status().message() << "\n";
            unmended = true;
            continue;
        }
        // A secondary index the suite needs whose files are gone or unreadable is made anew from
        // the suite's definition of the table (the field it orders by); the repair fills it.
        bool added = false;
        const std::string name = platform::baseName(t);
        for (const auto& field : data::requiredIndexFields(name)) {
            // The table is opened afresh for each required field. A table that cannot be opened,
            // or whose index on the field reads in order, needs nothing here.
            auto table = paradox::Table::open(fs, t, options);
            if (!table.isOk() || table.value()->rowsInIndexOrder(field).isOk()) continue;
            char suffix[4];
            // The index file suffix is the 1-based field number in two hex digits: field index 10
            // gives "0B".
            std::snprintf(suffix, sizeof suffix, "%02X", table.value()->fieldIndex(field) + 1);
            // The table is closed before its index files are copied and made anew.
            table.value().reset();
            // Files that are there but unreadable are kept beside the table before the index
            // is made anew (the repair's own backup comes after).
            std::vector<std::string> kept;
            // Looks for .X and .Y files with that suffix in the table's directory, ignoring case.
            for (const char* kind : {".X", ".Y"}) {
                auto existing = paradox::findFileIgnoringCase(
                    fs, dir, platform::withoutExtension(name) + kind + suffix);
                if (existing.isOk() && !existing.value().empty()) kept.push_back(existing.value());
            }
            if (!kept.empty()) {
                // The folder inside the repair backup directory is named from the table name,
                // "-Index-" and the local time as year, month, day, hour, minute and second.
                const std::string aside =
                    platform::joinPath(platform::joinPath(dir, paradox::kRepairBackupDir),
                                       platform::withoutExtension(name) + "-Index-" +
                                           platform::localTimeText("%Y%m%d-%H%M%S"));
                Status saved = fs.createDirectories(aside);
                // Copying stops at the first failure, because each copy runs only while saved is
                // still ok.
                for (const auto& file : kept)
                    if (saved.isOk())
                        saved = app::copyFileVerified(
                                    fs, file, platform::joinPath(aside, platform::baseName(file)))
                                    .status();
                if (!saved.isOk()) {
                    out << t << ": nicht repariert: der beschädigte Sekundärindex auf " << field
                        << " kann nicht gesichert werden: " << saved.message() << "\n";
                    unmended = true;
                    // This continue moves on to the next required field, not to the next table, so
                    // the table repair still runs for this table.
                    continue;
                }
                out << t << ": beschädigter Sekundärindex auf " << field << " gesichert in "
                    << aside << "\n";
            }
            if (Status s = paradox::addSecondaryIndex(fs, t, field, options); !s.isOk()) {
                out << t << ": nicht repariert: der Sekundärindex auf " << field
                    << " lässt sich nicht anlegen: " << withoutName(s.message(), t) << "\n";
                unmended = true;
                // As above, a failed index skips only this field; the repair below still runs.
                continue;
            }
            out << t << ": Sekundärindex auf dem Feld " << field
                << ", den die Suite braucht, neu angelegt\n";
            added = true;
        }
        // The repair runs whether or not the index steps succeeded.
        auto repaired = paradox::repairTable(fs, t, options);
        if (!repaired.isOk()) {
            out << t << ": nicht repariert: " << withoutName(repaired.status().message(), t)
                << "\n";
            unmended = true;
            continue;
        }
        const paradox::RepairReport& report = repaired.value();
        if (report.inOrder()) {
            // A table in order gets this line only when no index was added, so it never follows a
            // line saying an index was made anew.
            if (!added) out << t << ": in Ordnung, nichts zu reparieren\n";
            continue;
        }
        if (!report.backupDir.empty())
            out << t << ": Sicherung der Tabellenfamilie in " << report.backupDir << "\n";
        for (const auto& change : report.changes) out << t << ": " << change << "\n";
        for (const auto& left : report.unmendable)
            out << t << ": nicht reparierbar: " << withoutName(left, t) << "\n";
        // Parts the repair could not mend mark the run as unmended, even when changes were made.
        unmended = unmended || !report.unmendable.empty();
    }
    return unmended ? 1 : 0;
}

}  // namespace kelmora::cli
