#pragma once
// Paths are UTF-8 text everywhere in the program. std::filesystem reads a narrow string in
// the system's code page on Windows (the ANSI one, which cannot hold every name), so every
// conversion between the two goes through these, which say UTF-8 explicitly.

#include <filesystem>
#include <string>
#include <string_view>

namespace kelmora {

inline std::filesystem::path utf8Path(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace kelmora
