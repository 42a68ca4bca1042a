// What both platforms share of the process seam.

#include "app/process.h"

#include <filesystem>
#include <system_error>

#include "core/utf8_path.h"

namespace kelmora::app {

std::string absolutePath(const std::string& path) {
    std::error_code ec;
    // An empty path is the current directory.
    std::filesystem::path absolute =
        std::filesystem::absolute(utf8Path(path.empty() ? std::string(".") : path), ec);
    if (ec) return path;
    absolute = absolute.lexically_normal();
    // "dir/" keeps no trailing separator; a root ("/", "C:\") keeps its own.
    if (absolute.has_relative_path() && !absolute.has_filename()) absolute = absolute.parent_path();
    return utf8Text(absolute);
}

}  // namespace kelmora::app
