#include <algorithm>
#include <filesystem>

#include "cli/commands.h"
#include "core/text_case.h"
#include "paradox/table_checker.h"
#include "paradox/table_family.h"
#include "paradox/table_repair.h"

namespace kelmora::cli {
namespace {

bool isTableFile(const std::filesystem::path& p) {
    return equalsIgnoringCase(p.extension().string(), ".db");
}

// A path as one word of a command line to copy.
std::string shellWord(const std::string& path) {
    if (path.find_first_of(" \t'\"$`\\") == std::string::npos) return path;
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string tablePathIgnoringCase(const std::string& typed) {
    std::error_code ec;
    if (std::filesystem::exists(typed, ec)) return typed;
    const std::filesystem::path path(typed);
    const std::string dir = path.has_parent_path() ? path.parent_path().string() : ".";
    auto found =
        paradox::findFileIgnoringCase(paradox::realFileSystem(), dir, path.filename().string());
    return found.isOk() && !found.value().empty() ? found.value() : typed;
}

int checkTables(const std::vector<std::string>& paths, const TableAccess& access, std::ostream& out,
                std::ostream& err) {
    std::vector<std::string> tables;
    for (const auto& typed : paths) {
        const std::string p = tablePathIgnoringCase(typed);
        std::error_code ec;
        if (std::filesystem::is_directory(p, ec)) {
            std::vector<std::string> found;
            for (const auto& e : std::filesystem::directory_iterator(p, ec))
                if (e.is_regular_file() && isTableFile(e.path()))
                    found.push_back(e.path().string());
            std::sort(found.begin(), found.end());
            tables.insert(tables.end(), found.begin(), found.end());
        } else if (std::filesystem::is_regular_file(p, ec)) {
            tables.push_back(p);
        } else {
            err << "Fehler: " << p << ": Datei oder Verzeichnis nicht gefunden\n";
            return 2;
        }
    }
    paradox::OpenOptions options{access.password, access.codePageOverride};
    bool damaged = false;
    for (const auto& t : tables) {
        auto problems = paradox::checkTable(paradox::realFileSystem(), t, options);
        // Faults that reading tolerates but that a repair mends count as damage too.
        const auto repair = paradox::planRepair(paradox::realFileSystem(), t, options);
        if (repair.isOk())
            problems.insert(problems.end(), repair->unreportedFaults.begin(),
                            repair->unreportedFaults.end());
        if (problems.empty()) {
            out << t << ": OK\n";
            continue;
        }
        damaged = true;
        out << t << ": " << problems.front();
        for (std::size_t i = 1; i < problems.size(); ++i) out << "; " << problems[i];
        if (repair.isOk() && !repair->changes.empty())
            out << " (Reparatur: kelmora-cli repair " << shellWord(t) << ")";
        out << "\n";
    }
    return damaged ? 1 : 0;
}

}  // namespace kelmora::cli
