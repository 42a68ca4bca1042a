/*
 * Converts between a byte string and a Family. The first byte's low four bits become the option
 * flags; each following part is a tag byte, a three-byte little-endian length and that many file
 * bytes. unpackFamily turns tags into extensions through extensionFor, and packFamily turns
 * extensions back into tags through tagForExtension. Parts or files with no matching extension or
 * tag are skipped.
 */
#include "family_container.h"

#include <cctype>
#include <cstdio>

namespace kelmora::fuzz {
namespace {

std::string extensionFor(int tag) {
    // The low three bits pick the kind and the rest is n. For example, tag 0x0B gives kind 3 and n
    // 1, which becomes "X02".
    const int kind = tag & 7;
    const int n = tag >> 3;
    char buf[8];
    switch (kind) {
        case 0:
            return "DB";
        case 1:
            return "PX";
        case 2:
            return "MB";
        case 3:
        case 4:
            // The tag is at most 255, so n + 1 is at most 0x20 and the result always fits in buf.
            std::snprintf(buf, sizeof buf, "%c%02X", kind == 3 ? 'X' : 'Y', n + 1);
            return buf;
        case 5:
        case 6:
            std::snprintf(buf, sizeof buf, "%cG%X", kind == 5 ? 'X' : 'Y', n & 0xF);
            return buf;
        default:
            return "";
    }
}

}  // namespace

Family unpackFamily(const std::uint8_t* data, std::size_t size) {
    Family f;
    if (size == 0) return f;
    const std::uint8_t options = data[0];
    f.password = options & 1;
    f.codePageOverride = options & 2;
    f.lowerCaseNames = options & 4;
    f.tryWrite = options & 8;
    std::size_t pos = 1;
    // A trailing run of fewer than four bytes cannot hold a header and is ignored.
    while (pos + 4 <= size) {
        const int tag = data[pos];
        std::size_t length = static_cast<std::size_t>(data[pos + 1]) |
                             (static_cast<std::size_t>(data[pos + 2]) << 8) |
                             (static_cast<std::size_t>(data[pos + 3]) << 16);
        pos += 4;
        // The header check leaves pos at or below size, so this subtraction cannot wrap.
        if (length > size - pos) length = size - pos;
        const std::string ext = extensionFor(tag);
        // A kind-7 tag yields no file, but its bytes are still stepped over below.
        if (!ext.empty()) {
            FamilyFile file{ext, std::vector<std::uint8_t>(data + pos, data + pos + length)};
            if (f.lowerCaseNames)
                for (char& c : file.extension)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            f.files.push_back(std::move(file));
        }
        pos += length;
    }
    return f;
}

std::vector<std::uint8_t> packFamily(const Family& family) {
    std::vector<std::uint8_t> out;
    out.push_back(
        static_cast<std::uint8_t>((family.password ? 1 : 0) | (family.codePageOverride ? 2 : 0) |
                                  (family.lowerCaseNames ? 4 : 0) | (family.tryWrite ? 8 : 0)));
    for (const auto& file : family.files) {
        const int tag = tagForExtension(file.extension);
        if (tag < 0) continue;
        // The length is capped at 0xFFFFFF so that it fits in three bytes; any bytes beyond that
        // are dropped.
        const std::size_t n = file.bytes.size() > 0xFFFFFF ? 0xFFFFFF : file.bytes.size();
        out.push_back(static_cast<std::uint8_t>(tag));
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        out.insert(out.end(), file.bytes.begin(), file.bytes.begin() + static_cast<long>(n));
    }
    return out;
}

int tagForExtension(const std::string& extension) {
    std::string e;
    // Comparisons ignore case, so "x02" gives ((2 - 1) << 3) | 3 = 11.
    for (char c : extension) e += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (e == "DB") return 0;
    if (e == "PX") return 1;
    if (e == "MB") return 2;
    if (e.size() == 3 && (e[0] == 'X' || e[0] == 'Y')) {
        const bool x = e[0] == 'X';
        if (e[1] == 'G' && std::isxdigit(static_cast<unsigned char>(e[2]))) {
            const int n = std::stoi(e.substr(2), nullptr, 16);
            return (n << 3) | (x ? 5 : 6);
        }
        if (std::isxdigit(static_cast<unsigned char>(e[1])) &&
            std::isxdigit(static_cast<unsigned char>(e[2]))) {
            const int n = std::stoi(e.substr(1), nullptr, 16);
            // Numbers outside 1..32 fall through to -1.
            if (n >= 1 && n <= 32) return ((n - 1) << 3) | (x ? 3 : 4);
        }
    }
    return -1;
}

}  // namespace kelmora::fuzz
