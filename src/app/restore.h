#pragma once
// Putting a client back to one of its backups on request (the command line's `restore`, the
// wizard's "Sicherung zurückspielen…"). The files as they are now are saved first, as before
// a run, so that the restore is all or nothing too: should it die half-way, the next open of
// the client puts back those files.

#include <string>
#include <vector>

#include "app/backup.h"
#include "app/run_guard.h"
#include "core/line_log.h"
#include "core/result.h"

namespace kelmora::app {

// Backups that can be put back: complete ones, newest first.
Result<std::vector<Backup>> restorableBackups(platform::FileSystem& fs, const ClientPlace& place);

struct RestoreOutcome {
    Backup restored;    // the backup put back
    Backup safetyCopy;  // the files as they were before the restore
    RestoreSummary summary;
};

// Puts back the backup `name` (empty: the newest restorable one) and logs a line naming it.
Result<RestoreOutcome> restoreClient(platform::FileSystem& fs, const ClientPlace& place,
                                     const std::string& name, LineLog& log);

}  // namespace kelmora::app
