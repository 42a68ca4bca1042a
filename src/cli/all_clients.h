#pragma once
// `--client all`: one conversion command for every client of a program directory, one after
// the other, each with its own log, backup and locks; a client that fails does not stop the
// others. A closing table says how each went; the exit code is the worst of them.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/run_context.h"

namespace kelmora::cli {

// What one client's command did, for the closing table.
struct ClientOutcome {
    int converted = 0;  // residents or service types converted
    int refused = 0;    // service types whose copy was refused
};

// The client numbers of `programDir`: its directories that hold the suite's resident table
// (GP_BTRStamm.DB, any case), in name order; the backup folder is none.
std::vector<std::string> clientsOf(platform::FileSystem& fs, const std::string& programDir);

// Runs `one` for every client (options.client replaced), writing "Mandant N:" before each
// one's output, then the table. `one` returns the exit code and fills the outcome.
int runForAllClients(const RunOptions& options, std::ostream& out, std::ostream& err,
                     const std::function<int(const RunOptions&, ClientOutcome&)>& one);

}  // namespace kelmora::cli
