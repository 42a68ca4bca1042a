/*
 * POSIX side of the process seam: arguments pass through as given, the executable's directory is
 * read from the /proc/self/exe link, and the console needs no setup.
 */
#include <filesystem>
#include <system_error>

#include "app/process.h"
#include "core/utf8_path.h"

namespace kelmora::app {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    // Skips the program name only when argc is positive, so an empty argv yields no arguments.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string executableDirectory() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc link, ec is set and the directory is empty.
    return ec ? std::string() : utf8Text(self.parent_path());
}

void prepareConsole() {}

}  // namespace kelmora::app
