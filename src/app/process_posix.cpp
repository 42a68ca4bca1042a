#include <filesystem>
#include <system_error>

#include "app/process.h"
#include "core/utf8_path.h"

namespace kelmora::app {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string executableDirectory() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : utf8Text(self.parent_path());
}

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    // An empty path is the current directory.
    const std::filesystem::path absolute =
        std::filesystem::absolute(utf8Path(path.empty() ? std::string(".") : path), ec);
    if (ec) return path;
    std::string text = utf8Text(absolute.lexically_normal());
    // "dir/" normalizes to "dir/"; the callers add their own separator.
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

void prepareConsole() {}

}  // namespace kelmora::app
