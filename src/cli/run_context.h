#pragma once
// What every conversion command needs before it starts: program directory, client, key date,
// settings and the database session, checked as the wizard's first page checks them.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/client_lock.h"
#include "app/client_work.h"
#include "app/environment.h"
#include "app/run_guard.h"
#include "data/session.h"

namespace kelmora::cli {

struct RunOptions {
    // The disk the command works on, handed in by the front end (tests hand in their own).
    platform::FileSystem* files = nullptr;
    std::string programDir;  // with trailing separator
    std::string client = "9999";
    std::string keyDate = "01.01.2017";
    bool ignoreLocks = false;  // --ignore-locks: go on despite the suite's lock files
};

// Whether the command is going to change the client's tables.
enum class Access { Read, Write };

struct RunContext {
    RunOptions options;
    std::string clientDir;
    std::unique_ptr<app::ClientWork> work;  // holds the client's lock for the whole command
    std::unique_ptr<data::Session> session;
};

// Checks the key date and the client, takes the client's lock (a second Kelmora on the same
// client is refused), refuses a writing command while the suite's lock files are there
// (unless ignoreLocks), starts the session and puts back the backup of a run of the client
// that did not finish (its log lines and the warning go to err, so that the command's own
// output stays as it is). On failure writes the message to err and returns the exit code
// (2: bad input, or `area` is not installed in the program directory; 1: the client is locked, the
// session could not start or the unfinished run could not be put back).
int prepareRun(const RunOptions& options, RunContext& context, std::ostream& err,
               Access access = Access::Read,
               std::optional<app::ProgramArea::Kind> area = std::nullopt);

// The disk of the command.
inline platform::FileSystem& filesOf(const RunOptions& options) {
    return *options.files;
}

// Where the context's client lies.
app::ClientPlace clientPlace(const RunContext& context);

// The items of a comma-separated option value ("" gives none).
std::vector<std::string> splitComma(const std::string& s);

}  // namespace kelmora::cli
