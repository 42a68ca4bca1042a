/*
 * Builds a weight table for each byte value under a language driver and compares fixed-length,
 * NUL-padded keys with it. forDriver decodes each high byte through the code page, folds case and
 * Latin-1 accents to base letters, and records accent and case as tie-breakers. compare orders
 * keys by their expanded primary weights, then by accent, then by case, and last by raw bytes. A
 * binary driver that is not case-insensitive skips the table, and its keys compare with memcmp.
 */
#include "paradox/collation.h"

#include <cstring>
#include <vector>

namespace kelmora::paradox {
namespace {

bool isBinaryDriver(const std::string& name, int code) {
    // Without a driver name, the numeric sort code alone decides.
    if (name.empty()) return code == 0x00 || code == 0x4C || code == 0x14;
    std::string n;
    for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n == "ascii" || n == "dbwinus0" || n == "blrom800";
}

// Decodes one UTF-8 sequence at s (the code page's decoding of a single byte).
std::uint32_t firstCodePoint(const std::string& s) {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) return c;
    if ((c >> 5) == 6 && s.size() >= 2) return ((c & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    if ((c >> 4) == 14 && s.size() >= 3)
        return ((c & 0x0Fu) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
    // Four-byte sequences and malformed input both give U+FFFD.
    return 0xFFFD;
}

struct Fold {
    std::uint32_t cp;
    const char* base;  // upper-case base letters
    std::uint8_t accent;
};

// Latin-1 letters with diacritics and their base letters.
constexpr Fold kFolds[] = {
    {0xC0, "A", 1}, {0xC1, "A", 2},  {0xC2, "A", 3}, {0xC3, "A", 4}, {0xC4, "A", 5},
    {0xC5, "A", 6}, {0xC6, "AE", 7}, {0xC7, "C", 1}, {0xC8, "E", 1}, {0xC9, "E", 2},
    {0xCA, "E", 3}, {0xCB, "E", 5},  {0xCC, "I", 1}, {0xCD, "I", 2}, {0xCE, "I", 3},
    {0xCF, "I", 5}, {0xD0, "D", 1},  {0xD1, "N", 4}, {0xD2, "O", 1}, {0xD3, "O", 2},
    {0xD4, "O", 3}, {0xD5, "O", 4},  {0xD6, "O", 5}, {0xD8, "O", 6}, {0xD9, "U", 1},
    {0xDA, "U", 2}, {0xDB, "U", 3},  {0xDC, "U", 5}, {0xDD, "Y", 2}, {0xDF, "SS", 1},
};

}  // namespace

Collation Collation::forDriver(const std::string& sortName, int sortCode,
                               std::shared_ptr<const CodePage> cp, bool caseInsensitive) {
    Collation c;
    c.caseInsensitive_ = caseInsensitive;
    // A case-insensitive index never uses the plain byte order, even under a binary driver.
    c.binary_ = isBinaryDriver(sortName, sortCode) && !caseInsensitive;
    if (c.binary_ && !caseInsensitive) return c;
    std::shared_ptr<Weights[]> t(new Weights[256]);
    for (int b = 0; b < 256; ++b) {
        std::uint32_t u = b;
        // Bytes below 0x80 are taken as ASCII; without a code page, a high byte keeps its own
        // value as its code point.
        if (b >= 0x80 && cp) {
            char byte = static_cast<char>(b);
            u = firstCodePoint(cp->decode(std::string_view(&byte, 1)));
        }
        Weights w;
        const bool binaryDriver = isBinaryDriver(sortName, sortCode);
        bool lower = false;
        std::uint32_t up = u;
        if (u >= 'a' && u <= 'z') {
            up = u - 32;
            lower = true;
        } else if (u >= 0xE0 && u <= 0xFE && u != 0xF7) {
            up = u - 32;
            lower = true;
        } else if (u == 0xFF) {
            up = 'Y';
            lower = true;
        }
        w.primary[0] = binaryDriver ? static_cast<std::uint32_t>(b) : up;
        if (!binaryDriver) {
            for (const auto& f : kFolds) {
                // ß is not in the lower-case range, so it keeps 0xDF as up and matches its own
                // entry. It expands to the two primary weights S and S with accent 1 and is marked
                // lower case, so "ß" ties with "SS" on the primary level.
                if (f.cp == up || (u == 0xDF && f.cp == 0xDF)) {
                    w.primary[0] = static_cast<std::uint8_t>(f.base[0]);
                    w.primary[1] = f.base[1] ? static_cast<std::uint8_t>(f.base[1]) : 0;
                    w.secondary = f.accent;
                    if (u == 0xDF) lower = true;
                    break;
                }
            }
        } else if (lower) {
            // Case-insensitive index under a binary driver: fold ASCII case only.
            w.primary[0] = u < 0x80 ? up : static_cast<std::uint32_t>(b);
        }
        // When everything else ties, tertiary 0 for lower case sorts it before upper case.
        w.tertiary = lower ? 0 : 1;
        t[b] = w;
    }
    c.table_ = t;
    return c;
}

int Collation::compare(const std::uint8_t* a, const std::uint8_t* b, int len) const {
    if (binary_) return std::memcmp(a, b, static_cast<std::size_t>(len));
    auto expand = [&](const std::uint8_t* s, std::vector<std::uint32_t>& out) {
        // Expansion stops at the first NUL, so padding does not count, and the vector comparison
        // sorts a prefix first: "AB" comes before "ABC".
        for (int i = 0; i < len && s[i]; ++i) {
            const Weights& w = table_[s[i]];
            out.push_back(w.primary[0]);
            if (w.primary[1]) out.push_back(w.primary[1]);
        }
    };
    std::vector<std::uint32_t> pa, pb;
    expand(a, pa);
    expand(b, pb);
    // For example, "straße" and "STRASSE" expand to the same primary weights and fall through to
    // the tie-breakers below.
    if (pa != pb) return pa < pb ? -1 : 1;
    if (caseInsensitive_) {
        // Equal under folding: accents still distinguish.
        for (int i = 0; i < len; ++i) {
            // Where one key ends earlier, it sorts first at the accent level.
            if (!a[i] || !b[i]) return (a[i] ? 1 : 0) - (b[i] ? 1 : 0);
            int d = table_[a[i]].secondary - table_[b[i]].secondary;
            if (d) return d;
        }
        return 0;
    }
    // Level 0 compares accents and level 1 compares case, byte position by byte position, and each
    // level stops where either key ends.
    for (int level = 0; level < 2; ++level) {
        for (int i = 0; i < len; ++i) {
            if (!a[i] || !b[i]) break;
            const Weights& wa = table_[a[i]];
            const Weights& wb = table_[b[i]];
            int d = level == 0 ? wa.secondary - wb.secondary : wa.tertiary - wb.tertiary;
            if (d) return d;
        }
    }
    // Keys that tie on every weight are finally ordered by their raw bytes, so two keys with
    // different bytes never compare equal.
    return std::memcmp(a, b, static_cast<std::size_t>(len));
}

}  // namespace kelmora::paradox
