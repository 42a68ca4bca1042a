/*
 * Orders field values for sorted views. foldedText reduces UTF-8 text to a form that ignores
 * letter case and umlauts. compareForOrder uses that form for pairs of texts and breaks ties by
 * the exact bytes. It compares dates by day and everything else as numbers, and always returns -1,
 * 0 or 1.
 */
#include "data/value_order.h"

#include <cctype>

#include "data/field_text.h"

namespace kelmora::data {

// Works byte by byte on UTF-8. ASCII bytes are lowered with std::tolower, and each listed two-byte
// sequence led by 0xC3 is replaced by its base letters, so "Straße" gives "strasse".
std::string foldedText(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += static_cast<char>(std::tolower(c));
            continue;
        }
        // The second byte is read only when it exists. A 0xC3 at the very end, or one followed by
        // an unlisted byte, falls through and is copied unchanged, as is every other byte from
        // 0x80 up.
        if (c == 0xC3 && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            const char* folded = nullptr;
            switch (d) {
                case 0xA4:
                case 0x84:
                    folded = "a";
                    break;  // ä Ä
                case 0xB6:
                case 0x96:
                    folded = "o";
                    break;  // ö Ö
                case 0xBC:
                case 0x9C:
                    folded = "u";
                    break;  // ü Ü
                case 0x9F:
                    folded = "ss";
                    break;  // ß
                case 0xA9:
                case 0xA8:
                case 0x89:
                case 0x88:
                    folded = "e";
                    break;
                default:
                    break;
            }
            if (folded) {
                out += folded;
                ++i;
                continue;
            }
        }
        out += static_cast<char>(c);
    }
    return out;
}

int compareForOrder(const paradox::Value& a, const paradox::Value& b) {
    // A blank value sorts before anything else, and two blanks are equal.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (a.is<std::string>() && b.is<std::string>()) {
        const int c = foldedText(a.as<std::string>()).compare(foldedText(b.as<std::string>()));
        if (c != 0) return c < 0 ? -1 : 1;
        // Texts that fold alike are ordered by their exact bytes, so "Apfel" sorts before "apfel"
        // and they never compare equal. The result is squeezed to -1, 0 or 1.
        const int e = a.as<std::string>().compare(b.as<std::string>());
        return e < 0 ? -1 : e > 0;
    }
    if (a.is<paradox::Date>() && b.is<paradox::Date>()) {
        const auto x = a.as<paradox::Date>().day, y = b.as<paradox::Date>().day;
        return x < y ? -1 : x > y;
    }
    // Any other pair, mixed kinds included, is compared by the floating-point values that
    // valueAsFloat gives.
    const double x = valueAsFloat(a), y = valueAsFloat(b);
    if (x != y) return x < y ? -1 : 1;
    return 0;
}

}  // namespace kelmora::data
