/*
 * Runs one command per client of a program directory in turn and ends with a tab-separated summary
 * table. runForAllClients copies the options for each client and flushes both streams around the
 * client's header so its output follows in order. It collects each exit code and outcome, and the
 * returned code is the highest seen, so 2 outranks 1 and 1 outranks 0.
 */
#include "cli/all_clients.h"

#include <algorithm>
#include <iomanip>

#include "app/backup.h"
#include "app/environment.h"
#include "data/catalogue.h"
#include "paradox/table_family.h"
#include "platform/path.h"

namespace kelmora::cli {

std::vector<std::string> clientsOf(platform::FileSystem& fs, const std::string& programDir) {
    return app::clientsIn(fs, programDir);
}

namespace {

// Any code other than 0 and 1, such as 2 for bad usage, reads as not begun.
std::string resultWord(int exitCode) {
    switch (exitCode) {
        case 0:
            return "erfolgreich";
        case 1:
            return "mit Fehlern";
        default:
            return "nicht begonnen";
    }
}

}  // namespace

int runForAllClients(const RunOptions& options, std::ostream& out, std::ostream& err,
                     const std::function<int(const RunOptions&, ClientOutcome&)>& one) {
    const auto clients = clientsOf(filesOf(options), options.programDir);
    if (clients.empty()) {
        err << "Fehler: In " << options.programDir << " liegt kein Mandant (kein Verzeichnis mit "
            << data::tables::kResidents << ").\n";
        // Exit code 2: with no client found there is nothing to run.
        return 2;
    }
    struct Row {
        std::string client;
        int exitCode;
        ClientOutcome outcome;
    };
    std::vector<Row> rows;
    int worst = 0;
    for (const auto& client : clients) {
        RunOptions forClient = options;
        forClient.client = client;
        out << "Mandant " << client << ":\n" << std::flush;
        // Flushed so lines already written to err appear before this client's output.
        err << std::flush;
        ClientOutcome outcome;
        const int code = one(forClient, outcome);
        rows.push_back({client, code, outcome});
        // The worst is the highest code: codes 0, 2 and 1 across three clients give 2.
        worst = std::max(worst, code);
        out << "\n";
    }
    out << "Mandant\tErgebnis\tumgestellt\tabgelehnt\tExitcode\n";
    for (const auto& r : rows)
        out << r.client << "\t" << resultWord(r.exitCode) << "\t" << r.outcome.converted << "\t"
            << r.outcome.refused << "\t" << r.exitCode << "\n";
    return worst;
}

}  // namespace kelmora::cli
