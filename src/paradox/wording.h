#pragma once
// Pieces of the engine's German messages: counts with their noun in singular or plural, and
// positions in a file header, written as in a hex editor ("0x0C").

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelmora::paradox {

// "1 Satz", "0 Sätze", "3 Sätze".
inline std::string counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "0x06", "0x6A", "0x1F4".
inline std::string hexPosition(std::uint64_t offset) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%02llX", static_cast<unsigned long long>(offset));
    return text;
}

}  // namespace kelmora::paradox
