/*
 * Converts UTF-8 to Windows-1252 by decoding each sequence to a code point and mapping that to one
 * byte, with '?' for anything unmappable or malformed.
 */
#include "core/windows1252.h"

#include <cstdint>

namespace kelmora {
namespace {

// Windows-1252 bytes 0x80..0x9F and the characters they stand for (0: undefined).
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char encode(std::uint32_t cp) {
    // Code points below 0x80 and from 0xA0 to 0xFF equal their byte; only bytes 0x80 to 0x9F need
    // the table.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string toWindows1252(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0;
        std::size_t len = 1;
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 0x6)
            cp = c & 0x1Fu, len = 2;
        else if ((c >> 4) == 0xE)
            cp = c & 0x0Fu, len = 3;
        else if ((c >> 3) == 0x1E)
            cp = c & 0x07u, len = 4;
        else {
            out += '?';
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text yields one '?' and ends the conversion.
        if (i + len > s.size()) {
            out += '?';
            break;
        }
        bool valid = true;
        for (std::size_t k = 1; k < len; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 0x2) valid = false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        out += valid ? encode(cp) : '?';
        // After a bad continuation byte only the lead byte is skipped, so the bytes after it are
        // decoded afresh.
        i += valid ? len : 1;
    }
    return out;
}

}  // namespace kelmora
