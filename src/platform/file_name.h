#pragma once
// The parts of a path: where its file-name part begins (after "/", and on Windows also after
// "\\"), as messages name the files they are about and table families are found beside it.

#include <string>

namespace kelmora::platform {

#ifdef _WIN32
inline constexpr const char* kPathSeparators = "/\\";
#else
inline constexpr const char* kPathSeparators = "/";
#endif

// The position of the last separator of `path`, or npos.
inline std::size_t lastSeparator(const std::string& path) {
    return path.find_last_of(kPathSeparators);
}

inline std::string baseName(const std::string& path) {
    const auto slash = lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The directory part of a path ("." when there is none).
inline std::string directoryName(const std::string& path) {
    const auto slash = lastSeparator(path);
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace kelmora::platform
