#pragma once
// The headless commands of kelmora-cli. Each returns the process exit code: 0 done, 1 the
// work ran but something failed, 2 bad usage or input.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kelmora::cli {

struct TableAccess {
    std::string password;          // the configured table password
    std::string codePageOverride;  // iconv name, empty: the header's
};

int dumpTable(const std::string& path, const TableAccess& access, std::ostream& out,
              std::ostream& err);
int checkTables(const std::vector<std::string>& paths, const TableAccess& access, std::ostream& out,
                std::ostream& err);
// Writes the demo suite (marker files and one client directory per client) into dir.
int runDemo(const std::string& dir, int residents, const std::vector<std::string>& clients,
            std::uint64_t seed, const std::string& password, std::ostream& out, std::ostream& err);

}  // namespace kelmora::cli
