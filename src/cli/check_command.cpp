/*
 * Checks Paradox tables given as files or directories and reports, per table, either OK or its
 * problems. Paths are first matched without regard to letter case, and directories expand to their
 * .DB files in sorted order. Each table is read only while a shared client lock is held; a table
 * that a conversion is writing is skipped and counted as damaged. The problems combine the
 * checker's findings, the faults a planned repair would mend, and required secondary indexes that
 * cannot be read; the exit code is 0 when all are sound, 1 on damage or an empty directory, and 2
 * for a path not found.
 */
#include <algorithm>

#include "app/client_lock.h"
#include "cli/commands.h"
#include "core/text_case.h"
#include "data/catalogue.h"
#include "paradox/table_checker.h"
#include "paradox/table_family.h"
#include "paradox/table_repair.h"
#include "platform/path.h"
#include "platform/process.h"

namespace kelmora::cli {
namespace {}  // namespace

std::string tablePathIgnoringCase(platform::FileSystem& fs, const std::string& typed) {
    // The typed path wins when it exists as typed; only otherwise is its parent directory searched
    // by name without regard to case.
    if (fs.isPresent(typed)) return typed;
    auto found = paradox::findFileIgnoringCase(fs, platform::parentDirectory(typed),
                                               platform::baseName(typed));
    return found.isOk() && !found.value().empty() ? found.value() : typed;
}

bool tableHeldByARun(platform::FileSystem& fs, const std::string& tablePath,
                     std::shared_ptr<void>& held, std::ostream& err) {
    const std::string dir = platform::parentDirectory(tablePath);
    // A table that is not there is not held: opening it says what is wrong.
    if (!fs.exists(tablePath)) return false;
    // The lock is taken on the table's directory; failure to get the shared lock is treated as a
    // run holding that client.
    auto lock = app::ClientLock::acquire(dir, app::ClientLock::Mode::Shared);
    if (lock.isOk()) {
        // Kept as shared_ptr<void> so the caller holds the lock until `held` goes out of scope at
        // the end of that table's check.
        held = std::shared_ptr<app::ClientLock>(std::move(lock).value());
        return false;
    }
    err << "Fehler: " << tablePath
        << ": die Tabelle wird gerade von einer Umstellung geschrieben und wird nicht gelesen. "
        << lock.status().message() << "\n";
    return true;
}

int checkTables(platform::FileSystem& fs, const std::vector<std::string>& paths,
                const TableAccess& access, std::ostream& out, std::ostream& err) {
    std::vector<std::string> tables;
    for (const auto& typed : paths) {
        const std::string p = tablePathIgnoringCase(fs, typed);
        if (fs.isDirectory(p)) {
            std::vector<std::string> found;
            auto names = fs.list(p);
            // A failed listing iterates nothing and is then reported below as nothing to check.
            for (const auto& name : names.isOk() ? names.value() : std::vector<std::string>())
                if (paradox::isTableFileName(name) && fs.exists(platform::joinPath(p, name)))
                    found.push_back(platform::joinPath(p, name));
            // Sorted so a directory's tables are reported in name order, whatever order the
            // listing gave.
            std::sort(found.begin(), found.end());
            // An empty answer would read as "all sound": say that nothing was there to check.
            if (found.empty() || !names.isOk()) {
                err << "Fehler: Im Verzeichnis " << p
                    << " liegt keine Paradox-Tabelle (.DB); es wurde nichts geprüft.\n";
                // Returns before any table is checked, even when other paths were also given.
                return 1;
            }
            tables.insert(tables.end(), found.begin(), found.end());
        } else if (fs.exists(p)) {
            tables.push_back(p);
        } else {
            err << "Fehler: " << p << ": Datei oder Verzeichnis nicht gefunden\n";
            // A path that is neither a directory nor a file returns 2 before anything is checked.
            return 2;
        }
    }
    paradox::OpenOptions options{access.password, access.codePageOverride};
    bool damaged = false;
    for (const auto& t : tables) {
        std::shared_ptr<void> held;
        // A held table counts as damaged so that the exit code becomes 1, but the loop goes on
        // with the remaining tables.
        if (tableHeldByARun(fs, t, held, err)) {
            damaged = true;
            continue;
        }
        auto problems = paradox::checkTable(fs, t, options);
        // Faults that reading tolerates but that a repair mends count as damage too.
        const auto repair = paradox::planRepair(fs, t, options);
        if (repair.isOk())
            problems.insert(problems.end(), repair->unreportedFaults.begin(),
                            repair->unreportedFaults.end());
        // A secondary index the suite needs (the service types' on KBZ) that is missing.
        const std::string name = platform::baseName(t);
        if (const auto fields = data::requiredIndexFields(name); !fields.empty()) {
            auto table = paradox::Table::open(fs, t, options);
            for (const auto& field : fields)
                if (table.isOk() && !table.value()->rowsInIndexOrder(field).isOk())
                    problems.push_back("der Sekundärindex auf dem Feld " + field +
                                       ", den die Suite braucht, fehlt");
        }
        if (problems.empty()) {
            out << t << ": OK\n";
            continue;
        }
        damaged = true;
        out << t << ": " << problems.front();
        for (std::size_t i = 1; i < problems.size(); ++i) out << "; " << problems[i];
        // The repair command is suggested only when the plan has changes, so faults a repair
        // cannot mend are printed without it.
        if (repair.isOk() && !repair->changes.empty())
            out << " (Reparatur: kelmora-cli repair " << platform::commandLineWord(t) << ")";
        out << "\n";
    }
    return damaged ? 1 : 0;
}

}  // namespace kelmora::cli
