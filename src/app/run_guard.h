#pragma once
// All or nothing for a conversion run, the same in the wizard and the command line:
//
//   recoverUnfinishedRun()  when a client is opened: a run that died half-way (its backup
//                           still says "unvollendet") is put back before anything is read;
//   RunGuard::begin()       before the first write: a verified backup, named in the log's
//                           first line of the run, then the run is marked unfinished;
//   RunGuard::finish()      after the last write: the run is marked finished;
//   RunGuard::rollBack()    after a failure: every file back from the backup, byte-identical,
//                           and the log says which of its lines no longer hold.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/backup.h"
#include "core/feedback.h"
#include "core/line_log.h"
#include "core/result.h"
#include "data/session.h"

namespace kelmora::app {

// Where a client lies.
struct ClientPlace {
    std::string programDir;  // with or without trailing separator
    std::string client;
    std::string clientDir;  // programDir + client
};

// Puts back the backup of an unfinished run of the client, if there is one, logs it and
// tells the user (a warning). A run marked finished whose tables are found damaged at the
// first open after it (the disk lost what it had not written, a power cut) did not finish:
// it is put back too, unless a table changed after it. Returns the backup put back. Fails
// when it cannot be put back: the client must then not be used.
Result<std::optional<Backup>> recoverUnfinishedRun(platform::FileSystem& fs,
                                                   const ClientPlace& place, LineLog& log,
                                                   Feedback& feedback,
                                                   const std::string& tablePassword = "");

// What a run needs on the disk before its first write: the backup (with a margin), the
// growth of the tables it writes (estimated generously), and a reserve for putting the
// largest file back should it fail. The reserve is held as a file in the backup's folder from
// the backup on, and given up first when the run ends or is rolled back, so that a disk the
// run fills still has room for the rollback.
struct SpaceNeed {
    std::uint64_t backup = 0, growth = 0, reserve = 0;
    std::uint64_t total() const { return backup + backup / 20 + growth + reserve + (1 << 20); }
};
// "Zu wenig freier Speicher …" with the parts and the total that was compared; "" when the
// free bytes cover the need.
std::string spaceRefusal(const SpaceNeed& need, std::uint64_t available, const std::string& dir);

// Whether opening the client would put a backup back (an unfinished run, or a finished one
// whose tables were not yet checked): then even a command that only reads must take the
// client for writing first.
bool needsRecovery(platform::FileSystem& fs, const ClientPlace& place);

// The two conversions a run guard protects.
enum class RunKind { CareLevels, Billing };
// How a backup names the run ("Pflegestufen", "Abrechnung"); stored in its state file.
const char* runKindName(RunKind kind);

class RunGuard {
  public:
    RunGuard(data::Session& session, ClientPlace place, RunKind kind, LineLog& log);

    // Writes and verifies the backup, writes the log line that names it, marks the run
    // unfinished. On failure nothing was written; the status holds the German reason.
    Status begin();
    // Marks the run finished.
    Status finish();
    // Puts every file back from the backup, marks it rolled back and logs it; the session
    // forgets what it had loaded of the client. On failure the backup stays unfinished, so
    // that the next open of the client puts it back.
    // `cause`: why a run whose work succeeded is rolled back (its end could not be recorded).
    Status rollBack(const std::string& cause = {});

    const Backup& backup() const { return backup_; }
    // Whether the log lost a line during the run.
    bool logLostLines() const { return log_.lostLines(); }
    bool begun() const { return begun_; }
    // What the user is told when begin() refused with `why`.
    std::string refusalMessage(const Status& why) const;
    // What begin() found the run needs on the disk.
    const SpaceNeed& spaceNeed() const { return need_; }

  private:
    data::Session& session_;
    ClientPlace place_;
    RunKind kind_;
    LineLog& log_;
    BackupStore store_;
    Backup backup_;
    bool begun_ = false;
    std::string firstLineTime_;
    SpaceNeed need_;
    bool groundRefused_ = false;  // begin() refused before or beside the backup, not by it
    // Checks, writing nothing lasting, that the run can go ahead: room on the disk, new files
    // in the client and program directories, the log can be appended to.
    Status checkGround();
    // New files can be made in the client and program directories (the rollback needs that).
    Status probeDirectories();
    std::string reservePath() const;
    void giveUpReserve();
};

// The message shown when the backup before a run could not be written.
std::string backupRefusedMessage(const Status& why);

// Runs `work` all or nothing: begin(), the work, then finish(), or rollBack() when the work
// fails. Tells the user when the backup is refused (nothing was written) and whether a
// failed run was rolled back. The work reports through the feedback it is given, which
// holds its information messages ("Umstellung erfolgreich beendet.") until the run is
// marked finished: a run whose end cannot be recorded ends with one error that names the
// cause and the rollback, not with a success followed by it. Returns the refusal or the
// work's own status.
Status runAllOrNothing(RunGuard& guard, Feedback& feedback,
                       const std::function<Status(Feedback&)>& work);

}  // namespace kelmora::app
