#include "app/settings.h"

#include <sstream>

#include "app/environment.h"
#include "core/table_password.h"
#include "paradox/table_family.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace kelmora::app {

Result<Settings> loadSettings(platform::FileSystem& fs, const std::string& programDir) {
    Settings s;
    s.tablePassword = defaultTablePassword();
    std::string dir = withSeparator(programDir);
    dir.pop_back();
    auto path = paradox::findFileIgnoringCase(fs, dir, "Kelmora.ini");
    if (!path.isOk() || path.value().empty()) return s;
    const auto bytes = fs.readAll(path.value());
    if (!bytes.isOk())
        return Status::error(path.value() + ": die Einstellungsdatei lässt sich nicht lesen");
    std::istringstream in(std::string(bytes.value().begin(), bytes.value().end()));
    std::string line;
    while (std::getline(in, line)) {
        // Lines end in CR LF as Windows writes them (a second CR where a program wrote the
        // file in text mode).
        while (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (line.substr(0, eq) == "TablePassword") s.tablePassword = line.substr(eq + 1);
    }
    return s;
}

}  // namespace kelmora::app
