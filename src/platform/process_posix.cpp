/*
 * On POSIX, arguments pass through as the system's bytes and the executable's directory comes from
 * the /proc/self/exe link. The console setup has nothing to do.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/process.h"
#include "platform/utf8_path.h"

namespace kelmora::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string executableDirectory() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : utf8Text(self.parent_path());
}

void prepareConsole() {}
void attachToParentConsole() {}

std::string userTag() {
    return "-" + std::to_string(::getuid());
}

std::string makePrivate(const std::string& dir) {
    struct stat st {};
    // lstat, not stat, so a symbolic link at the name fails S_ISDIR instead of being followed. The
    // owner must also equal the real user id.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return "Das temporäre Verzeichnis " + dir +
               " ist kein eigenes Verzeichnis dieses Benutzers; die Vorschau legt dort keine "
               "Daten der Betreuten ab.";
    if (::chmod(dir.c_str(), 0700) != 0)
        return "Das temporäre Verzeichnis " + dir +
               " kann nicht nur für diesen Benutzer "
               "lesbar gemacht werden.";
    return {};
}

std::string commandLineWord(const std::string& path) {
    if (path.find_first_of(" \t'\"$`\\") == std::string::npos) return path;
    std::string quoted = "'";
    // Inside single quotes only the quote itself is special, so it is closed, escaped and
    // reopened: it's becomes 'it'\''s'.
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace kelmora::platform
