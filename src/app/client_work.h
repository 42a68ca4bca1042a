#pragma once
// One client as both front ends work on it. The wizard and the command line put a client run
// together through this one sequence, so that it cannot differ between them:
//
//   choose()    the client's directory is found (or the German message says where it was
//               looked for and which clients are there);
//   lock()      its lock is taken: a second Kelmora on the same client is refused;
//   recover()   a run that did not finish is put back before anything is read, its lines in
//               the client's log;
//   mayWrite()  before anything is written, the suite's lock files are asked about;
//   run()       the client's log, the guard of the run (a verified backup, all or nothing),
//               the lock files gone past recorded, then the conversion's own work.
//
// The front ends only ask (the question handed to mayWrite) and show (Feedback).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/client_lock.h"
#include "app/run_guard.h"
#include "core/feedback.h"
#include "core/line_log.h"
#include "data/session.h"

namespace kelmora::app {

// Asked while the suite's lock files (the names given) lie in the client directory: true to
// write anyway.
using SuiteLocksQuestion = std::function<bool(const std::vector<std::string>& found)>;

// What a run leaves for the front end to show.
struct ClientRunOutcome {
    Status status;
    std::string backupDir;  // the backup taken before the run ("" when none was taken)
    std::string logPath;    // the client's log
    bool lostLogLines = false;
};

class ClientWork {
  public:
    ClientWork(platform::FileSystem& fs, std::string programDir);

    // Chooses the client by its number; the German "Mandant … nicht gefunden!" with where it
    // was looked for, when the number names no client directory.
    Status choose(const std::string& client);
    const std::string& client() const { return client_; }
    const std::string& clientDir() const { return clientDir_; }
    ClientPlace place() const { return {programDir_, client_, clientDir_}; }

    // Takes the chosen client's lock, or keeps the one held on it. Shared is for reading:
    // where a run must be put back first, the lock is taken for writing instead. Choosing
    // another client and locking it lets go of the one before.
    Status lock(ClientLock::Mode mode);
    // Puts back a run of the client that did not finish (a warning to `feedback`, lines in
    // the log); an error when it cannot be put back: the client must then not be used.
    Status recover(Feedback& feedback, const std::string& tablePassword);

    // The suite's lock files in the client directory now.
    std::vector<std::string> suiteLocks() const;
    // Before a write: true when there are none, or when `goOn` says to write anyway (run()
    // then records them in the log, first).
    bool mayWrite(const SuiteLocksQuestion& goOn);
    // The lock files gone past by the last mayWrite(), for a write that is no run (a restore).
    const std::vector<std::string>& suiteLocksGoneBy() const { return goneBy_; }

    // The run of a conversion on `session`: the client's log (its lines also to `feedback`),
    // the guard (see run_guard.h), then `work`.
    ClientRunOutcome run(data::Session& session, RunKind kind, Feedback& feedback,
                         const std::function<Status(LineLog&, Feedback&)>& work);

  private:
    platform::FileSystem& fs_;
    std::string programDir_;
    std::string client_, clientDir_;
    std::unique_ptr<ClientLock> lock_;
    std::string lockedDir_;
    ClientLock::Mode lockMode_ = ClientLock::Mode::Shared;
    std::vector<std::string> goneBy_;
};

}  // namespace kelmora::app
