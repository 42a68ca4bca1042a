/*
 * Splits and joins path texts by the platform's separator set, without touching the disk.
 */
#include "platform/path.h"

namespace kelmora::platform {

std::size_t lastSeparator(std::string_view path) {
    return path.find_last_of(kPathSeparators);
}

std::string baseName(std::string_view path) {
    const auto slash = lastSeparator(path);
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentDirectory(std::string_view path) {
    const auto slash = lastSeparator(path);
    return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
}

std::string withoutExtension(std::string_view path) {
    const auto slash = lastSeparator(path);
    const auto dot = path.find_last_of('.');
    // A dot before the last separator belongs to a directory: "a.d/file" comes back whole,
    // "a/b.db" gives "a/b".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string joinPath(std::string_view dir, std::string_view name) {
    std::string joined(dir);
    // An empty dir gets no separator, so "" and "x" give "x". A dir ending in either separator
    // gets none added: "a/" and "b" give "a/b".
    if (!joined.empty() && joined.back() != '/' && joined.back() != kPathSeparator)
        joined += kPathSeparator;
    return joined += name;
}

std::string pathIn(std::string_view dir, std::string_view name) {
    return dir == "." ? std::string(name) : joinPath(dir, name);
}

std::string nativeSeparators(std::string path) {
    if (kPathSeparator != '/')
        for (char& c : path)
            if (c == '/') c = kPathSeparator;
    return path;
}

bool isSharePath(std::string_view path) {
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    // Needs two leading separators of either kind and then a name. The "\\?\" and "\\.\" forms and
    // a third separator do not count.
    return path.size() > 2 && separator(path[0]) && separator(path[1]) && path[2] != '?' &&
           path[2] != '.' && !separator(path[2]);
}

}  // namespace kelmora::platform
