/*
 * Keeps the chosen client and its directory, the held lock with the directory and mode it was
 * taken for, and the suite lock files last gone past; choose() clears that list, mayWrite() fills
 * it, and run() writes it to the client's log ahead of the work.
 */
#include "app/client_work.h"

#include "app/conversion_log.h"
#include "app/environment.h"

namespace kelmora::app {

ClientWork::ClientWork(platform::FileSystem& fs, std::string programDir)
    : fs_(fs), programDir_(withSeparator(programDir)) {}

Status ClientWork::choose(const std::string& client) {
    const std::string dir = clientDirectory(fs_, programDir_, client);
    // On failure the client chosen before stays chosen with its directory and list.
    if (dir.empty())
        return Status::notFound(clientNotFoundMessage(client) + "\n" +
                                clientNotFoundDetail(fs_, programDir_));
    client_ = client;
    clientDir_ = dir;
    goneBy_.clear();
    return Status::ok();
}

Status ClientWork::lock(ClientLock::Mode mode) {
    // Reading takes a shared lock, which creates nothing; a run that died half-way must be put
    // back first, which needs the client for writing.
    if (mode == ClientLock::Mode::Shared && needsRecovery(fs_, place()))
        mode = ClientLock::Mode::Exclusive;
    // An exclusive lock on this directory covers any request, a shared one only another shared
    // request, so Shared then Exclusive gives up the lock and takes it again.
    if (lock_ && lockedDir_ == clientDir_ &&
        (lockMode_ == ClientLock::Mode::Exclusive || mode == lockMode_))
        return Status::ok();
    // The old lock is let go before the new one is taken; when taking fails, no lock is held.
    lock_.reset();
    KELMORA_ASSIGN_OR_RETURN(lock_, ClientLock::acquire(clientDir_, mode));
    lockedDir_ = clientDir_;
    lockMode_ = mode;
    return Status::ok();
}

Status ClientWork::recover(Feedback& feedback, const std::string& tablePassword) {
    ConversionLog log(fs_, programDir_, client_, feedback);
    return recoverUnfinishedRun(fs_, place(), log, feedback, tablePassword).status();
}

std::vector<std::string> ClientWork::suiteLocks() const {
    return suiteLockFiles(fs_, clientDir_);
}

bool ClientWork::mayWrite(const SuiteLocksQuestion& goOn) {
    goneBy_ = suiteLocks();
    return goneBy_.empty() || goOn(goneBy_);
}

ClientRunOutcome ClientWork::run(data::Session& session, RunKind kind, Feedback& feedback,
                                 const std::function<Status(LineLog&, Feedback&)>& work) {
    ConversionLog log(fs_, programDir_, client_, feedback);
    RunGuard guard(session, place(), kind, log);
    ClientRunOutcome outcome;
    outcome.status = runAllOrNothing(guard, feedback, [&](Feedback& held) {
        if (!goneBy_.empty()) log.write(suiteLocksIgnoredLine(goneBy_));
        return work(log, held);
    });
    outcome.backupDir = guard.backup().dir;
    outcome.logPath = log.filePath();
    outcome.lostLogLines = log.lostLines();
    // The failed-lines message reaches the feedback before the front end shows the outcome.
    log.finish();
    return outcome;
}

}  // namespace kelmora::app
