#pragma once
// `kelmora-cli restore`: lists a client's backups or puts one back.

#include <ostream>
#include <string>

#include "cli/run_context.h"

namespace kelmora::cli {

struct RestoreOptions {
    RunOptions run;
    bool list = false;
    std::string backup;  // empty: the newest
};

int runRestore(const RestoreOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kelmora::cli
