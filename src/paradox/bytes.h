/*
 * Reads and writes fixed-width integers at raw byte pointers: 16- and 32-bit little-endian
 * helpers, big-endian helpers of any width up to 8 bytes, and a test for an all-zero run.
 */
#pragma once
// Little-endian access for control structures and big-endian access for field data.
// Callers check bounds before calling; these helpers only assemble bytes.

#include <cstdint>
#include <cstring>

namespace kelmora::paradox {

inline std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t les16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(le16(p));
}
inline std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
// Only the low 16 bits of v are stored. For example, 0x12345 is written as the bytes 45 23.
inline void putLe16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void putLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Reads n bytes with the most significant byte first. For example, bytes 01 02 with n = 2 give
// 0x0102, and with n above 8 the leading bytes shift out.
inline std::uint64_t be(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}
// Fills from the last byte backward, so the low byte of v lands at p[n-1] and bits beyond n bytes
// are discarded.
inline void putBe(std::uint8_t* p, int n, std::uint64_t v) {
    for (int i = n - 1; i >= 0; --i) {
        p[i] = static_cast<std::uint8_t>(v);
        v >>= 8;
    }
}
inline bool allZero(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

}  // namespace kelmora::paradox
