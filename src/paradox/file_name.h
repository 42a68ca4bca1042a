#pragma once
// The file-name part of a path, as messages name the files they are about.

#include <string>

namespace kelmora::paradox {

inline std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace kelmora::paradox
