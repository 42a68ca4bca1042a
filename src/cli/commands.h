#pragma once
// The headless commands of kelmora-cli. Each returns the process exit code: 0 done, 1 the
// work ran but something failed, 2 bad usage or input.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace kelmora::cli {

struct TableAccess {
    std::string password;          // the configured table password
    std::string codePageOverride;  // iconv name, empty: the header's
};

// The table file a typed path names, found without regard to letter case as everywhere
// else in the program ("gp_pstufen.db" finds GP_PSTUFEN.DB); the typed path when none.
std::string tablePathIgnoringCase(platform::FileSystem& fs, const std::string& typed);

// True, after telling `err`, when a conversion holds the client the table lies in: what it
// reads may be half-written. Otherwise `held` keeps a shared lock on it while the caller
// reads (no file is created).
bool tableHeldByARun(platform::FileSystem& fs, const std::string& tablePath,
                     std::shared_ptr<void>& held, std::ostream& err);

int dumpTable(platform::FileSystem& fs, const std::string& path, const TableAccess& access,
              std::ostream& out, std::ostream& err);
int checkTables(platform::FileSystem& fs, const std::vector<std::string>& paths,
                const TableAccess& access, std::ostream& out, std::ostream& err);
// Mends each table (a .DB) where that needs no guessing, after a backup of its family beside it;
// prints per table what changed and what could not be mended. Refuses a table while the suite's
// lock files lie beside it, unless ignoreLocks.
int repairTables(platform::FileSystem& fs, const std::vector<std::string>& tables,
                 const TableAccess& access, bool ignoreLocks, std::ostream& out, std::ostream& err);
// Writes the demo suite (marker files and one client directory per client) into dir.
int runDemo(platform::FileSystem& fs, const std::string& dir, int residents,
            const std::vector<std::string>& clients, std::uint64_t seed,
            const std::string& password, std::ostream& out, std::ostream& err);

}  // namespace kelmora::cli
