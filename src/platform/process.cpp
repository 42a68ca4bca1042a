// What both platforms share of the process seam.

#include "platform/process.h"

#include <vector>

#include <filesystem>
#include <system_error>

#include "platform/utf8_path.h"

namespace kelmora::platform {

namespace {

// "\\server\share\a\..\b\" as "\\server\share\b": lexically, as the library's paths take
// the server for a directory of the current drive. ".." stops at the share.
std::string normalShare(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    auto take = [&] {
        if (part == "..") {
            if (parts.size() > 2) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : path) {
        if (c == '/' || c == '\\')
            take();
        else
            part += c;
    }
    take();
    std::string normal(2, kPathSeparator);
    for (std::size_t i = 0; i < parts.size(); ++i)
        normal += (i ? std::string(1, kPathSeparator) : std::string()) + parts[i];
    return normal;
}

}  // namespace

std::string absolutePath(const std::string& path) {
    if (kPathSeparator == '\\') {
        // "\\?\UNC\server\share\..." and "\\?\C:\...", the marked forms Windows takes long
        // paths in: the plain ones (the marks are added again where a path is long).
        if (path.starts_with("\\\\?\\UNC\\")) return normalShare("\\\\" + path.substr(8));
        if (path.starts_with("\\\\?\\")) return absolutePath(path.substr(4));
        if (isSharePath(path)) return normalShare(path);
    }
    std::error_code ec;
    // An empty path is the current directory.
    // The plain path (not marked long): the library's absolute() takes no "\\?\" form.
    const std::string text = path.empty() ? std::string(".") : path;
    std::filesystem::path absolute = std::filesystem::absolute(
        std::filesystem::path(std::u8string(text.begin(), text.end())), ec);
    if (ec) return path;
    absolute = absolute.lexically_normal();
    // "dir/" keeps no trailing separator; a root ("/", "C:\") keeps its own.
    if (absolute.has_relative_path() && !absolute.has_filename()) absolute = absolute.parent_path();
    return utf8Text(absolute);
}

std::string temporaryDirectory() {
    std::error_code ec;
    std::string dir = utf8Text(std::filesystem::temp_directory_path(ec));
    if (ec) return {};
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == kPathSeparator)) dir.pop_back();
    return dir;
}

}  // namespace kelmora::platform
