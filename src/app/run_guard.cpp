#include "app/run_guard.h"

#include <algorithm>

#include "app/conversion_log.h"
#include "app/environment.h"
#include "app/file_copy.h"
#include "core/german_number.h"
#include "core/text_case.h"
#include "paradox/table_checker.h"
#include "paradox/table_family.h"
#include "platform/local_time.h"
#include "platform/path.h"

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

// Puts a backup back when a client is opened, marks it rolled back and tells the log and the
// user: `done` when it worked (a warning), failed(reason) when it did not (an error; the
// client must then not be used).
Status putBackOnOpen(BackupStore& store, Backup& backup, LineLog& log, Feedback& feedback,
                     const std::function<std::string(const std::string&)>& failed,
                     const std::string& done) {
    auto summary = store.restore(backup);
    if (!summary.isOk()) {
        const std::string text = failed(summary.status().message());
        log.write("FEHLER!!! " + text);
        feedback.message(Severity::Error, text);
        return Status::error(text);
    }
    KELMORA_RETURN_IF_ERROR(store.setState(backup, BackupState::RolledBack));
    log.write(" ");
    log.write(done);
    closeLogFrame(log);
    feedback.message(Severity::Warning, done);
    return Status::ok();
}

}  // namespace

std::string backupRefusedMessage(const Status& why) {
    return "Vor der Umstellung konnte keine Sicherung geschrieben werden: " + why.message() +
           " Die Umstellung wurde nicht gestartet; es wurde nichts verändert.";
}

namespace {

// The first problem of the tables a finished run wrote, "" when they are sound.
std::string runTableProblem(platform::FileSystem& fs, const ClientPlace& place,
                            const Backup& backup, const std::string& password) {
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
bool changedSinceFinished(platform::FileSystem& fs, const ClientPlace& place,
                          const Backup& backup) {
    const auto finished = fs.modifiedTime(platform::joinPath(backup.dir, "Zustand.txt"));
    if (!finished.isOk()) return true;
    for (const auto& name : backup.runTables) {
        const auto changed = fs.modifiedTime(platform::joinPath(place.clientDir, name));
        if (changed.isOk() && changed.value() > finished.value() + 2) return true;
    }
    return false;
}

}  // namespace

bool needsRecovery(platform::FileSystem& fs, const ClientPlace& place) {
    BackupStore store(fs, place.programDir, place.client);
    auto backups = store.list();
    if (!backups.isOk()) return true;  // let the recovery say what is wrong
    for (const auto& b : backups.value())
        if (b.state == BackupState::Unfinished) return true;
    return !backups.value().empty() && backups.value().front().state == BackupState::Finished &&
           !backups.value().front().runTables.empty() && !backups.value().front().runTablesChecked;
}

Result<std::optional<Backup>> recoverUnfinishedRun(platform::FileSystem& fs,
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
        const std::string run =
            "Ein unvollendeter Lauf vom " + backup.takenAt() + " (" + backup.kind + ")";
        KELMORA_RETURN_IF_ERROR(putBackOnOpen(
            store, backup, log, feedback,
            [&](const std::string& why) {
                return run + " konnte nicht aus der Sicherung " + backup.dir +
                       " zurückgespielt werden: " + why + " Bitte die Tabellen von Mandant " +
                       place.client + " nicht verwenden.";
            },
            run + " wurde gefunden: alle Tabellen von Mandant " + place.client +
                " wurden aus der Sicherung " + backup.dir +
                " unverändert zurückgespielt. Die Zeilen jenes Laufs im Protokoll gelten nicht "
                "mehr."));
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
    if (changedSinceFinished(fs, place, newest)) {
        const std::string text = "Eine Tabelle des Laufs vom " + newest.takenAt() + " (" +
                                 newest.kind + ") ist beschädigt: " + problem +
                                 ". Sie wurde seitdem geändert; bitte mit kelmora-cli check und "
                                 "kelmora-cli repair prüfen.";
        feedback.message(Severity::Warning, text);
        return restored;
    }
    const std::string run = "Der Lauf vom " + newest.takenAt() + " (" + newest.kind + ")";
    KELMORA_RETURN_IF_ERROR(putBackOnOpen(
        store, newest, log, feedback,
        [&](const std::string& why) {
            return run + " ist nicht vollständig auf der Platte (" + problem +
                   "), und die Sicherung " + newest.dir +
                   " konnte nicht zurückgespielt werden: " + why +
                   " Bitte die Tabellen von Mandant " + place.client + " nicht verwenden.";
        },
        run + " war als beendet vermerkt, ist aber nicht vollständig auf der Platte angekommen (" +
            problem + "): alle Tabellen von Mandant " + place.client +
            " wurden aus der Sicherung " + newest.dir +
            " unverändert zurückgespielt. Bitte die Umstellung wiederholen."));
    return std::optional<Backup>(newest);
}

const char* runKindName(RunKind kind) {
    return kind == RunKind::Billing ? "Abrechnung" : "Pflegestufen";
}

RunGuard::RunGuard(data::Session& session, ClientPlace place, RunKind kind, LineLog& log)
    : session_(session),
      place_(std::move(place)),
      kind_(kind),
      log_(log),
      store_(session.fileSystem(), place_.programDir, place_.client) {}

std::string spaceRefusal(const SpaceNeed& need, std::uint64_t available, const std::string& dir) {
    if (available >= need.total()) return {};
    return "Zu wenig freier Speicher in " + dir + " für die Umstellung: nötig sind " +
           megabytesUp(need.total()) + " (Sicherung " + megabytesUp(need.backup) +
           ", Zuwachs der Tabellen bis zu " + megabytesUp(need.growth) +
           ", Reserve für ein Zurückspielen " + megabytesUp(need.reserve) + "), frei sind " +
           megabytesDown(available) + ".";
}

Status RunGuard::probeDirectories() {
    platform::FileSystem& fs = session_.fileSystem();
    std::string programDir = withSeparator(place_.programDir);
    programDir.pop_back();
    // New files: the rollback writes each file beside its table and renames it.
    for (const std::string& dir : {place_.clientDir, programDir}) {
        const std::string probe = withSeparator(dir) + "Kelmora-Probe.kelmora-neu";
        auto created = fs.open(probe, platform::OpenMode::Create);
        const Status removed =
            created.isOk() ? (created.value().reset(), fs.remove(probe)) : created.status();
        if (!removed.isOk())
            return Status::error("Im Verzeichnis " + dir +
                                 " können keine neuen Dateien angelegt werden (" +
                                 removed.message() +
                                 "); die Umstellung braucht das, um bei einem Fehler alles "
                                 "zurückzuspielen.");
    }
    return Status::ok();
}

std::string RunGuard::reservePath() const {
    return backup_.dir + "/Reserve.kelmora-neu";
}

void RunGuard::giveUpReserve() {
    platform::FileSystem& fs = session_.fileSystem();
    if (!backup_.dir.empty() && fs.exists(reservePath())) (void)fs.remove(reservePath());
}

Status RunGuard::checkGround() {
    platform::FileSystem& fs = session_.fileSystem();
    std::string programDir = withSeparator(place_.programDir);
    programDir.pop_back();
    // Room: the backup, the growth, the reserve.
    KELMORA_ASSIGN_OR_RETURN(const auto names, fs.list(place_.clientDir));
    std::uint64_t tables = 0, levels = 0, largest = 0;
    std::vector<std::string> writeProtected;
    for (const auto& name : names) {
        if (!paradox::isTableFamilyFileName(name)) continue;
        if (fs.isReadOnly(platform::joinPath(place_.clientDir, name)))
            writeProtected.push_back(name);
        const auto measured = fs.fileSize(platform::joinPath(place_.clientDir, name));
        if (!measured.isOk()) continue;
        const std::uint64_t size = measured.value();
        tables += size;
        largest = std::max(largest, size);
        if (lowerCase(name).rfind("gp_pstufen.", 0) == 0) levels += size;
    }
    auto log = paradox::findFileIgnoringCase(fs, programDir, place_.client + "_Kelmora.log");
    std::uint64_t logBytes = 0;
    if (log.isOk() && !log.value().empty()) {
        const auto measured = fs.fileSize(log.value());
        logBytes = measured.isOk() ? measured.value() : 0;
    }
    // A write-protected table: Windows would refuse to write or replace it half-way through.
    if (!writeProtected.empty()) {
        std::string list;
        for (const auto& name : writeProtected) list += (list.empty() ? "" : ", ") + name;
        return Status::error("In " + place_.clientDir + " ist schreibgeschützt: " + list +
                             ". Die Umstellung wird nicht begonnen; bitte den Schreibschutz in "
                             "den Eigenschaften der Datei aufheben.");
    }
    need_.backup = tables + logBytes;
    // Billing copies about 40 % of the tables it writes; the care run adds a record per
    // resident to the care levels. Both generously, and the log's lines.
    need_.growth =
        (kind_ == RunKind::Billing ? tables * 6 / 10 : levels) + logBytes / 10 + (1 << 20);
    need_.reserve = std::max(largest, logBytes);
    if (const auto space = fs.availableSpace(programDir); space.isOk())
        if (const std::string refused = spaceRefusal(need_, space.value(), programDir);
            !refused.empty())
            return Status::error(refused);
    // The log: a run that cannot record what it does does not start.
    if (log.isOk() && !log.value().empty()) {
        auto opened = fs.open(log.value(), platform::OpenMode::ReadWrite);
        if (!opened.isOk())
            return Status::error(
                "Das Protokoll " + log.value() +
                " kann nicht fortgeschrieben werden: " + opened.status().message());
    }
    return Status::ok();
}

std::string RunGuard::refusalMessage(const Status& why) const {
    if (!groundRefused_) return backupRefusedMessage(why);
    return "Die Umstellung wurde nicht gestartet: " + why.message() + " Es wurde nichts verändert.";
}

Status RunGuard::begin() {
    if (Status s = checkGround(); !s.isOk()) {
        groundRefused_ = true;
        return s;
    }
    // Backups whose copying was cut off can never be put back; they go, with a line each.
    auto cutOff = store_.removeCutOffCopies();
    if (!cutOff.isOk()) return cutOff.status();
    std::vector<std::string> removed = std::move(cutOff).value();
    auto created = store_.create(runKindName(kind_), platform::localTimeText("%Y%m%d-%H%M%S"));
    if (!created.isOk()) return created.status();
    backup_ = std::move(created).value();
    // The room a rollback needs is taken now, while there is room.
    if (need_.reserve > 0) {
        platform::FileSystem& fs = session_.fileSystem();
        auto reserve = fs.open(reservePath(), platform::OpenMode::Create);
        Status held = reserve.status();
        const std::vector<std::uint8_t> zeros(1 << 20, 0);
        for (std::uint64_t at = 0; held.isOk() && at < need_.reserve; at += zeros.size()) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), need_.reserve - at));
            held = reserve.value()->writeAt(at, std::span(zeros.data(), n));
        }
        if (held.isOk()) held = reserve.value()->sync();
        if (!held.isOk()) {
            if (reserve.isOk()) reserve.value().reset();
            (void)store_.discard(backup_);
            return Status::error("Die Reserve für ein Zurückspielen kann nicht angelegt werden: " +
                                 held.message());
        }
    }
    if (Status s = store_.setState(backup_, BackupState::Unfinished); !s.isOk()) return s;
    // Only then the directories are probed, so that nothing but the backup is written before
    // it is complete; a refusal here has changed no table, and the backup goes again.
    if (Status s = probeDirectories(); !s.isOk()) {
        (void)store_.discard(backup_);
        groundRefused_ = true;
        return s;
    }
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
    giveUpReserve();
    // Nothing is called finished that a power cut a second later could take: every table
    // file, the log and the directories that name them reach the disk first.
    platform::FileSystem& fs = session_.fileSystem();
    if (Status s = session_.syncWritten(place_.clientDir); !s.isOk())
        return Status::error("Die Tabellen von Mandant " + place_.client +
                             " können nicht auf die Platte geschrieben werden: " + s.message());
    std::string programDir = withSeparator(place_.programDir);
    programDir.pop_back();
    auto log = paradox::findFileIgnoringCase(fs, programDir, place_.client + "_Kelmora.log");
    if (log.isOk() && !log.value().empty())
        if (Status s = syncFile(fs, log.value()); !s.isOk())
            return Status::error(log.value() +
                                 " kann nicht auf die Platte geschrieben werden: " + s.message());
    KELMORA_RETURN_IF_ERROR(fs.syncDirectory(place_.clientDir));
    KELMORA_RETURN_IF_ERROR(fs.syncDirectory(programDir));
    backup_.runTables = session_.writtenTables(place_.clientDir);
    return store_.setState(backup_, BackupState::Finished);
}

Status RunGuard::rollBack(const std::string& cause) {
    if (!begun_) return Status::ok();
    giveUpReserve();  // the room the rollback needs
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
    if (!cause.empty())
        log_.write("FEHLER!!! Das Ende der Umstellung konnte nicht vermerkt werden: " + cause +
                   " Die Umstellung gilt darum als nicht erfolgt.");
    log_.write("Umstellung abgebrochen: alle Tabellen wurden aus der Sicherung " + backup_.dir +
               " unverändert zurückgespielt. Die Zeilen dieses Laufs seit " + firstLineTime_ +
               " beschreiben Änderungen, die nicht mehr gelten.");
    closeLogFrame(log_);
    return Status::ok();
}

namespace {

// Passes everything on at once but information messages, which wait for release().
class HeldInformation final : public Feedback {
  public:
    explicit HeldInformation(Feedback& to) : to_(to) {}
    void message(Severity severity, const std::string& text) override {
        if (severity == Severity::Information)
            held_.push_back(text);
        else
            to_.message(severity, text);
    }
    void progressStarted(int total) override { to_.progressStarted(total); }
    void progressAdvanced(int done) override { to_.progressAdvanced(done); }
    void progressFinished() override { to_.progressFinished(); }
    void logLineWritten(const std::string& line) override { to_.logLineWritten(line); }
    void release() {
        for (const auto& text : held_) to_.message(Severity::Information, text);
        held_.clear();
    }

  private:
    Feedback& to_;
    std::vector<std::string> held_;
};

}  // namespace

Status runAllOrNothing(RunGuard& guard, Feedback& feedback,
                       const std::function<Status(Feedback&)>& work) {
    if (Status s = guard.begin(); !s.isOk()) {
        feedback.message(Severity::Error, guard.refusalMessage(s));
        return s;
    }
    HeldInformation held(feedback);
    Status done = work(held);
    // A run whose log lost lines has no full record of what it changed: it is undone.
    if (done.isOk() && guard.logLostLines())
        done = Status::error(
            "Das Protokoll der Umstellung konnte nicht vollständig geschrieben "
            "werden; ohne vollständiges Protokoll gilt die Umstellung als nicht "
            "erfolgt.");
    // A run whose end cannot be recorded would be put back at the next open of the client;
    // it is rolled back now instead, so that the user hears what the files hold.
    bool unrecorded = false;
    if (done.isOk()) {
        done = guard.finish();
        unrecorded = !done.isOk();
    }
    if (done.isOk()) {
        held.release();
        return done;
    }
    const Status rolledBack = guard.rollBack(unrecorded ? done.message() : std::string());
    const std::string cause =
        unrecorded ? "Das Ende der Umstellung konnte nicht vermerkt werden: " + done.message() + " "
                   : std::string();
    if (!rolledBack.isOk()) {
        feedback.message(Severity::Error,
                         cause + "Die Tabellen konnten nicht aus der Sicherung " +
                             guard.backup().dir +
                             " zurückgespielt werden: " + rolledBack.message() +
                             " Sie werden beim nächsten Öffnen des Mandanten zurückgespielt; bis "
                             "dahin die Tabellen bitte nicht verwenden.");
    } else if (unrecorded) {
        feedback.message(Severity::Error,
                         cause + "Alle Tabellen wurden aus der Sicherung " + guard.backup().dir +
                             " unverändert zurückgespielt; es ist keine Änderung geblieben.");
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
