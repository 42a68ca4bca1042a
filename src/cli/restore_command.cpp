/*
 * Runs the restore command on a client that prepareRun has checked and locked. With list,
 * BackupStore reads the client's backups and one tab-separated line is printed for each. Otherwise
 * a conversion log is opened with console feedback, and restoreClient puts back the backup named
 * by o.backup, writing its steps to that log.
 */
#include "cli/restore_command.h"

#include "app/conversion_log.h"
#include "app/restore.h"
#include "cli/console_feedback.h"

namespace kelmora::cli {

int runRestore(const RestoreOptions& o, std::ostream& out, std::ostream& err) {
    RunContext ctx;
    // Listing only reads, so it takes the shared lock. Restoring writes, so it needs the exclusive
    // lock and the check for the suite's lock files. A nonzero code already has its message on
    // err.
    if (int code = prepareRun(o.run, ctx, err, o.list ? Access::Read : Access::Write)) return code;
    platform::FileSystem& fs = ctx.session->fileSystem();
    if (o.list) {
        app::BackupStore store(fs, ctx.options.programDir, ctx.options.client);
        auto backups = store.list();
        if (!backups.isOk()) {
            err << "Fehler: " << backups.status().message() << "\n";
            return 1;
        }
        // Each line holds the name, the kind ("-" when empty), the size and the state text. For
        // example: "name\t-\t1024 Bytes\t…".
        for (const auto& b : backups.value())
            out << b.name << "\t" << (b.kind.empty() ? "-" : b.kind) << "\t" << b.bytes()
                << " Bytes\t" << app::stateText(b.state) << "\n";
        return 0;
    }
    ConsoleFeedback feedback(out, err);
    app::ConversionLog log(filesOf(ctx.options), ctx.options.programDir, ctx.options.client,
                           feedback);
    // Non-empty only when prepareRun went on despite the suite's lock files. The log then records
    // which lock files were ignored before anything is restored.
    if (const auto& goneBy = ctx.work->suiteLocksGoneBy(); !goneBy.empty())
        log.write(app::suiteLocksIgnoredLine(goneBy));
    auto restored = app::restoreClient(fs, clientPlace(ctx), o.backup, log);
    if (!restored.isOk()) {
        err << "Fehler: " << restored.status().message() << "\n";
        const auto code = restored.status().code();
        // A backup that is not found or not valid counts as bad input (exit 2). Any other failure
        // gives exit 1.
        return code == Status::Code::NotFound || code == Status::Code::InvalidArgument ? 2 : 1;
    }
    return 0;
}

}  // namespace kelmora::cli
