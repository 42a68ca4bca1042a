#include "app/run_guard.h"

#include "app/conversion_log.h"
#include "core/local_time.h"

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

Result<std::optional<Backup>> recoverUnfinishedRun(paradox::FileSystem& fs,
                                                   const ClientPlace& place, LineLog& log,
                                                   Feedback& feedback) {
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
    return restored;
}

RunGuard::RunGuard(data::Session& session, ClientPlace place, std::string kind, LineLog& log)
    : session_(session),
      place_(std::move(place)),
      kind_(std::move(kind)),
      log_(log),
      store_(session.fileSystem(), place_.programDir, place_.client) {}

Status RunGuard::begin() {
    auto created = store_.create(kind_, localTimeText("%Y%m%d-%H%M%S"));
    if (!created.isOk()) return created.status();
    backup_ = std::move(created).value();
    if (Status s = store_.setState(backup_, BackupState::Unfinished); !s.isOk()) return s;
    begun_ = true;
    firstLineTime_ = localTimestamp();
    log_.write("Sicherung vor der Umstellung: " + backup_.dir + " (" + sizeText(backup_) +
               ", geprüft).");
    return Status::ok();
}

Status RunGuard::finish() {
    if (!begun_) return Status::ok();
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
