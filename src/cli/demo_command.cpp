/*
 * Runs the demo command. It copies the parsed command-line values into the demo options and writes
 * the demo suite under the directory. On success it prints one line per client naming that
 * client's directory.
 */
#include "cli/commands.h"
#include "demo/demo_suite.h"
#include "platform/path.h"

namespace kelmora::cli {

int runDemo(platform::FileSystem& fs, const std::string& dir, int residents,
            const std::vector<std::string>& clients, std::uint64_t seed,
            const std::string& password, std::ostream& out, std::ostream& err) {
    demo::DemoOptions options;
    options.residents = residents;
    options.clients = clients;
    options.seed = seed;
    options.password = password;
    const Status s = demo::writeDemoSuite(fs, dir, options);
    if (!s.isOk()) {
        err << "Fehler: " << s.message() << "\n";
        // Bad input is refused before anything is written; anything else failed on the way.
        return s.code() == Status::Code::InvalidArgument ? 2 : 1;
    }
    // Every line shows the same resident count, because one count applies to all clients.
    for (const auto& client : clients)
        out << "Mandant " << client << ": " << residents << " Betreute in "
            << platform::joinPath(dir, client) << " geschrieben.\n";
    return 0;
}

}  // namespace kelmora::cli
