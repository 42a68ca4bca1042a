#include "app/run_guard.h"

#include <chrono>
#include <filesystem>

#include "app/conversion_log.h"
#include "app/environment.h"
#include "app/file_copy.h"
#include "core/local_time.h"
#include "core/utf8_path.h"
#include "paradox/table_checker.h"
#include "paradox/table_family.h"

namespace kelmora::app {
namespace {

std::string sizeText(const Backup& backup) {
    const std::uint64_t kib = (backup.bytes() + 1023) / 1024;
    return std::to_string(backup.files.size()) + " Dateien, " + std::to_string(kib) + " KB";
}

void closeLogFrame(LineLog& log) {
    log.write(ConversionLog::separator());
    for (int i = 0; i < 3; ++i) log.write(" ");
}

}  // namespace

std::string backupRefusedMessage(const Status& why) {
    return "Vor der Umstellung konnte keine Sicherung geschrieben werden: " + why.message() +
           " Die Umstellung wurde nicht gestartet; es wurde nichts verändert.";
}

namespace {

// The first problem of the tables a finished run wrote, "" when they are sound.
std::string runTableProblem(paradox::FileSystem& fs, const ClientPlace& place, const Backup& backup,
                            const std::string& password) {
    for (const auto& name : backup.runTables) {
        const std::string path = withSeparator(place.clientDir) + name;
        if (!fs.exists(path)) return name + " fehlt";
        const auto problems = paradox::checkTable(fs, path, {password, ""});
        if (!problems.empty()) return problems.front();
    }
    return {};
}

// Whether a table of the run changed after the run was marked finished: then the suite
// has worked with the tables since, and putting the backup back would lose that work.
bool changedSinceFinished(const ClientPlace& place, const Backup& backup) {
    std::error_code ec;
    const auto finished =
        std::filesystem::last_write_time(utf8Path(backup.dir + "/Zustand.txt"), ec);
    if (ec) return true;
    for (const auto& name : backup.runTables) {
        const auto changed =
            std::filesystem::last_write_time(utf8Path(withSeparator(place.clientDir) + name), ec);
        if (!ec && changed > finished + std::chrono::seconds(2)) return true;
    }
    return false;
}

}  // namespace

bool needsRecovery(paradox::FileSystem& fs, const ClientPlace& place) {
    BackupStore store(fs, place.programDir, place.client);
    auto backups = store.list();
    if (!backups.isOk()) return true;  // let the recovery say what is wrong
    for (const auto& b : backups.value())
        if (b.state == BackupState::Unfinished) return true;
    return !backups.value().empty() && backups.value().front().state == BackupState::Finished &&
           !backups.value().front().runTables.empty() && !backups.value().front().runTablesChecked;
}

Result<std::optional<Backup>> recoverUnfinishedRun(paradox::FileSystem& fs,
                                                   const ClientPlace& place, LineLog& log,
                                                   Feedback& feedback,
                                                   const std::string& tablePassword) {
    BackupStore store(fs, place.programDir, place.client);
    KELMORA_ASSIGN_OR_RETURN(auto backups, store.list());
    // Runs hold the client one at a time, so there is at most one; the oldest goes first
    // should there ever be more, so that the files end as they were before all of them.
    std::optional<Backup> restored;
    for (auto it = backups.rbegin(); it != backups.rend(); ++it) {
        Backup& backup = *it;
        if (backup.state != BackupState::Unfinished) continue;
        auto summary = store.restore(backup);
        if (!summary.isOk()) {
            const std::string text =
                "Ein unvollendeter Lauf vom " + backup.takenAt() + " (" + backup.kind +
                ") konnte nicht aus der Sicherung " + backup.dir +
                " zurückgespielt werden: " + summary.status().message() +
                " Bitte die Tabellen von Mandant " + place.client + " nicht verwenden.";
            log.write("FEHLER!!! " + text);
            feedback.message(Severity::Error, text);
            return Status::error(text);
        }
        KELMORA_RETURN_IF_ERROR(store.setState(backup, BackupState::RolledBack));
        const std::string text =
            "Ein unvollendeter Lauf vom " + backup.takenAt() + " (" + backup.kind +
            ") wurde gefunden: alle Tabellen von Mandant " + place.client +
            " wurden aus der Sicherung " + backup.dir +
            " unverändert zurückgespielt. Die Zeilen jenes Laufs im Protokoll gelten nicht mehr.";
        log.write(" ");
        log.write(text);
        closeLogFrame(log);
        feedback.message(Severity::Warning, text);
        restored = backup;
    }
    if (restored || backups.empty()) return restored;
    // The newest run said it finished: at the first open after it, its tables must be sound.
    Backup& newest = backups.front();
    if (newest.state != BackupState::Finished || newest.runTables.empty() ||
        newest.runTablesChecked)
        return restored;
    const std::string problem = runTableProblem(fs, place, newest, tablePassword);
    if (problem.empty()) {
        newest.runTablesChecked = true;
        (void)store.setState(newest, BackupState::Finished);  // checked once is enough
        return restored;
    }
    if (changedSinceFinished(place, newest)) {
        const std::string text = "Eine Tabelle des Laufs vom " + newest.takenAt() + " (" +
                                 newest.kind + ") ist beschädigt: " + problem +
                                 ". Sie wurde seitdem geändert; bitte mit kelmora-cli check und "
                                 "kelmora-cli repair prüfen.";
        feedback.message(Severity::Warning, text);
        return restored;
    }
    auto summary = store.restore(newest);
    if (!summary.isOk()) {
        const std::string text =
            "Der Lauf vom " + newest.takenAt() + " (" + newest.kind +
            ") ist nicht vollständig auf der Platte (" + problem + "), und die Sicherung " +
            newest.dir + " konnte nicht zurückgespielt werden: " + summary.status().message() +
            " Bitte die Tabellen von Mandant " + place.client + " nicht verwenden.";
        log.write("FEHLER!!! " + text);
        feedback.message(Severity::Error, text);
        return Status::error(text);
    }
    KELMORA_RETURN_IF_ERROR(store.setState(newest, BackupState::RolledBack));
    const std::string text =
        "Der Lauf vom " + newest.takenAt() + " (" + newest.kind +
        ") war als beendet vermerkt, ist aber nicht vollständig auf der Platte angekommen (" +
        problem + "): alle Tabellen von Mandant " + place.client + " wurden aus der Sicherung " +
        newest.dir + " unverändert zurückgespielt. Bitte die Umstellung wiederholen.";
    log.write(" ");
    log.write(text);
    closeLogFrame(log);
    feedback.message(Severity::Warning, text);
    return std::optional<Backup>(newest);
}

RunGuard::RunGuard(data::Session& session, ClientPlace place, std::string kind, LineLog& log)
    : session_(session),
      place_(std::move(place)),
      kind_(std::move(kind)),
      log_(log),
      store_(session.fileSystem(), place_.programDir, place_.client) {}

Status RunGuard::begin() {
    // Backups whose copying was cut off can never be put back; they go, with a line each.
    auto cutOff = store_.removeCutOffCopies();
    if (!cutOff.isOk()) return cutOff.status();
    std::vector<std::string> removed = std::move(cutOff).value();
    auto created = store_.create(kind_, localTimeText("%Y%m%d-%H%M%S"));
    if (!created.isOk()) return created.status();
    backup_ = std::move(created).value();
    if (Status s = store_.setState(backup_, BackupState::Unfinished); !s.isOk()) return s;
    begun_ = true;
    firstLineTime_ = localTimestamp();
    log_.write("Sicherung vor der Umstellung: " + backup_.dir + " (" + sizeText(backup_) +
               ", geprüft).");
    for (const auto& dir : removed)
        log_.write("Unvollständige Sicherung " + dir +
                   " (ihr Kopieren wurde abgebrochen, sie hat kein Verzeichnis der Dateien) "
                   "entfernt.");
    return Status::ok();
}

Status RunGuard::finish() {
    if (!begun_) return Status::ok();
    // Nothing is called finished that a power cut a second later could take: every table
    // file, the log and the directories that name them reach the disk first.
    KELMORA_RETURN_IF_ERROR(session_.flushWrites());
    paradox::FileSystem& fs = session_.fileSystem();
    KELMORA_ASSIGN_OR_RETURN(const auto names, fs.list(place_.clientDir));
    auto synced = [&](const std::string& path) -> Status {
        if (Status s = syncFile(fs, path); !s.isOk())
            return Status::error(path +
                                 " kann nicht auf die Platte geschrieben werden: " + s.message());
        return Status::ok();
    };
    for (const auto& name : names)
        if (paradox::isTableFamilyFileName(name) && fs.exists(place_.clientDir + "/" + name))
            KELMORA_RETURN_IF_ERROR(synced(place_.clientDir + "/" + name));
    std::string programDir = withSeparator(place_.programDir);
    programDir.pop_back();
    auto log = paradox::findFileIgnoringCase(fs, programDir, place_.client + "_Kelmora.log");
    if (log.isOk() && !log.value().empty()) KELMORA_RETURN_IF_ERROR(synced(log.value()));
    KELMORA_RETURN_IF_ERROR(fs.syncDirectory(place_.clientDir));
    KELMORA_RETURN_IF_ERROR(fs.syncDirectory(programDir));
    backup_.runTables = session_.writtenTables(place_.clientDir);
    return store_.setState(backup_, BackupState::Finished);
}

Status RunGuard::rollBack() {
    if (!begun_) return Status::ok();
    // Whatever the session still holds must not reach the disk after the files are back,
    // not even from a cursor a step or a list keeps until later.
    session_.abandon(place_.clientDir);
    // What the run's steps still hold open would keep Windows from putting the files back.
    session_.fileSystem().closeFilesIn(place_.clientDir);
    auto summary = store_.restore(backup_);
    log_.write(" ");
    if (!summary.isOk()) {
        log_.write(
            "FEHLER!!! Die Umstellung ist fehlgeschlagen und die Tabellen konnten nicht "
            "aus der Sicherung " +
            backup_.dir + " zurückgespielt werden: " + summary.status().message() +
            " Sie werden beim nächsten Öffnen von Mandant " + place_.client + " zurückgespielt.");
        closeLogFrame(log_);
        return summary.status();
    }
    KELMORA_RETURN_IF_ERROR(store_.setState(backup_, BackupState::RolledBack));
    log_.write("Umstellung abgebrochen: alle Tabellen wurden aus der Sicherung " + backup_.dir +
               " unverändert zurückgespielt. Die Zeilen dieses Laufs seit " + firstLineTime_ +
               " beschreiben Änderungen, die nicht mehr gelten.");
    closeLogFrame(log_);
    return Status::ok();
}

Status runAllOrNothing(RunGuard& guard, Feedback& feedback, const std::function<Status()>& work) {
    if (Status s = guard.begin(); !s.isOk()) {
        feedback.message(Severity::Error, backupRefusedMessage(s));
        return s;
    }
    Status done = work();
    // A run whose end cannot be recorded would be put back at the next open of the client;
    // it is rolled back now instead, so that the user hears what the files hold.
    if (done.isOk()) done = guard.finish();
    if (done.isOk()) return done;
    if (Status s = guard.rollBack(); !s.isOk()) {
        feedback.message(Severity::Error,
                         "Die Tabellen konnten nicht aus der Sicherung " + guard.backup().dir +
                             " zurückgespielt werden: " + s.message() +
                             " Sie werden beim nächsten Öffnen des Mandanten zurückgespielt; bis "
                             "dahin die Tabellen bitte nicht verwenden.");
    } else {
        feedback.message(Severity::Information,
                         "Die Umstellung wurde abgebrochen. Alle Tabellen wurden aus der "
                         "Sicherung " +
                             guard.backup().dir +
                             " unverändert zurückgespielt; es ist keine Änderung geblieben.");
    }
    return done;
}

}  // namespace kelmora::app
