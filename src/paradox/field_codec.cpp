/*
 * Converts one field of a record between its stored bytes and a Value, type by type, and back.
 * Integers are stored big-endian with the top bit flipped, and doubles with an order-preserving
 * transform, so comparing the bytes as unsigned gives the order of the values. For every type
 * except the blob types, a field whose bytes are all zero, or whose marker byte is zero, reads as
 * blank. encodeField zeroes the field before it checks anything, so a null value, and any value it
 * rejects, leaves the field blank. BCD numbers pass through text, and blob pointers sit in the
 * last 10 bytes of their field.
 */
#include "paradox/field_codec.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "paradox/bytes.h"
#include "paradox/wording.h"

namespace kelmora::paradox {
namespace {

// Reads n bytes big-endian and subtracts 2^(8n-1). For n=2, bytes 80 05 give 32773 - 32768 = 5,
// and 7F FF give -1. Bytes 00 00 would give -32768, which is why Short and Long refuse their
// lowest value.
std::int64_t decodeInt(const std::uint8_t* p, int n) {
    const std::uint64_t raw = be(p, n);
    const std::uint64_t bias = 1ull << (8 * n - 1);
    return static_cast<std::int64_t>(raw) - static_cast<std::int64_t>(bias);
}

// The unsigned addition wraps modulo 2^64, so for an in-range v the low n bytes hold v + 2^(8n-1).
// For example, -1 with n=2 gives 0x7FFF there.
void encodeInt(std::uint8_t* p, int n, std::int64_t v) {
    const std::uint64_t bias = 1ull << (8 * n - 1);
    putBe(p, n, static_cast<std::uint64_t>(v) + bias);
}

// Undoes encodeDouble. A set top bit marks a value that was positive or zero, so the bit is
// cleared; otherwise every bit was inverted for a negative value. Callers catch all-zero bytes as
// blank before calling this.
double decodeDouble(const std::uint8_t* p) {
    std::uint64_t raw = be(p, 8);
    if (raw & 0x8000000000000000ull)
        raw &= ~0x8000000000000000ull;
    else
        raw = ~raw;
    return std::bit_cast<double>(raw);
}

void encodeDouble(std::uint8_t* p, double d) {
    if (d == 0) d = 0.0;  // no negative zero: it would sort below every positive value's twin
    std::uint64_t raw = std::bit_cast<std::uint64_t>(d);
    // Positive values get the sign bit set, so they sort above every negative. Negative values are
    // inverted, so a larger magnitude gives smaller bytes. For example, 1.0 (3FF0…) is stored as
    // BFF0…, and -1.0 (BFF0…) as 400F FFFF FFFF FFFF. Zero is stored as 8000…, which is not blank.
    if (raw & 0x8000000000000000ull)
        raw = ~raw;
    else
        raw |= 0x8000000000000000ull;
    putBe(p, 8, raw);
}

Status rangeError(const FieldDef& f, const std::string& what) {
    return Status::invalidArgument("Feld \"" + f.name + "\": " + what);
}

// Accepts an integer, or a double that is whole and below 9.2e18 in magnitude, so that the cast
// stays inside int64. So 3.0 gives 3, while 3.5 and text fail.
Result<std::int64_t> asInteger(const FieldDef& f, const Value& v) {
    if (v.is<std::int64_t>()) return v.as<std::int64_t>();
    if (v.is<double>()) {
        double d = v.as<double>();
        if (std::nearbyint(d) == d && std::fabs(d) < 9.2e18) return static_cast<std::int64_t>(d);
    }
    return rangeError(f, "eine ganze Zahl wird erwartet");
}

// Integers are converted as they are; above 2^53 they may round to the nearest double.
Result<double> asDouble(const FieldDef& f, const Value& v) {
    if (v.is<double>()) return v.as<double>();
    if (v.is<std::int64_t>()) return static_cast<double>(v.as<std::int64_t>());
    return rangeError(f, "eine Zahl wird erwartet");
}

}  // namespace

// The pointer takes the field's last 10 bytes: a little-endian word whose low byte is the index
// and whose upper 24 bits are the offset, kept in place rather than shifted; then the length; then
// a 16-bit word.
BlobPointer decodeBlobPointer(const FieldDef& field, const std::uint8_t* fieldBytes) {
    const std::uint8_t* p = fieldBytes + (field.size - 10);
    BlobPointer ptr;
    std::uint32_t raw = le32(p);
    ptr.offset = raw & 0xFFFFFF00u;
    ptr.index = static_cast<std::uint8_t>(raw & 0xFF);
    ptr.length = le32(p + 4);
    ptr.mod = le16(p + 8);
    return ptr;
}

void encodeBlobPointer(const FieldDef& field, const BlobPointer& ptr, std::uint8_t* fieldBytes) {
    std::uint8_t* p = fieldBytes + (field.size - 10);
    // The offset and index are ORed together, so the offset's low byte must be zero, as
    // decodeBlobPointer leaves it.
    putLe32(p, ptr.offset | ptr.index);
    putLe32(p + 4, ptr.length);
    putLe16(p + 8, ptr.mod);
}

// Byte 0 holds the sign in bit 7 (set means positive) and the number of decimals in its low six
// bits. Bytes 1 to 16 hold 32 digits, high nibble first, and a negative number stores each digit d
// as 15-d. With 2 decimals, the digits …0012345 read as "123.45".
std::string bcdToText(const std::uint8_t* b) {
    const bool positive = b[0] & 0x80;
    const int decimals = std::min(b[0] & 0x3F, 32);
    std::string intDigits, fracDigits;
    bool valid = true;
    for (int i = 0; i < 32; ++i) {
        int nib = (i % 2 == 0) ? (b[1 + i / 2] >> 4) : (b[1 + i / 2] & 0x0F);
        if (!positive) nib = 15 - nib;
        // Digits after a non-decimal nibble are noise some writers leave behind.
        if (nib > 9) valid = false;
        char c = valid ? static_cast<char>('0' + nib) : '0';
        if (i < 32 - decimals)
            intDigits += c;
        else
            fracDigits += c;
    }
    // Strips leading integer zeros, and an empty integer part becomes "0". Trailing fraction zeros
    // go, so "5.50" reads as "5.5". A negative zero is printed without its sign.
    std::size_t firstNonZero = intDigits.find_first_not_of('0');
    intDigits = firstNonZero == std::string::npos ? "0" : intDigits.substr(firstNonZero);
    while (!fracDigits.empty() && fracDigits.back() == '0') fracDigits.pop_back();
    std::string text = intDigits;
    if (!fracDigits.empty()) text += "." + fracDigits;
    if (!positive && text != "0") text = "-" + text;
    return text;
}

// Accepts an optional sign and digits with at most one dot, and lays out 32 digits: the integer
// part right-aligned in 32-decimals places, then the fraction padded to `decimals`. For example,
// "-12.5" with 2 decimals becomes 28 zeros, "12", "50"; byte 0 is 0x42, and each nibble is stored
// inverted.
Status bcdFromText(const std::string& text, int decimals, std::uint8_t* b) {
    std::string s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    std::string intPart = s, fracPart;
    if (auto dot = s.find('.'); dot != std::string::npos) {
        intPart = s.substr(0, dot);
        fracPart = s.substr(dot + 1);
    }
    auto digitsOnly = [](const std::string& d) {
        for (char c : d)
            if (c < '0' || c > '9') return false;
        return true;
    };
    // "", "-" and "." are refused, while "5." and ".5" pass.
    if ((intPart.empty() && fracPart.empty()) || !digitsOnly(intPart) || !digitsOnly(fracPart))
        return Status::invalidArgument("\"" + text + "\" ist keine Dezimalzahl");
    // All leading zeros go: with 32 decimals no integer digit is left, not even a zero.
    while (!intPart.empty() && intPart[0] == '0') intPart.erase(0, 1);
    // Extra fraction digits are accepted only when they are zeros, so "1.250" fits 2 decimals but
    // "1.251" does not.
    if (static_cast<int>(fracPart.size()) > decimals) {
        for (std::size_t i = static_cast<std::size_t>(decimals); i < fracPart.size(); ++i)
            if (fracPart[i] != '0')
                return Status::invalidArgument("\"" + text + "\" hat mehr als " +
                                               std::to_string(decimals) + " Nachkommastellen");
        fracPart.resize(static_cast<std::size_t>(decimals));
    }
    // After the cut above, the fraction is never longer than `decimals`, so this count cannot
    // wrap.
    fracPart.append(static_cast<std::size_t>(decimals) - fracPart.size(), '0');
    if (static_cast<int>(intPart.size()) > 32 - decimals)
        return Status::invalidArgument("\"" + text + "\" hat zu viele Stellen");
    std::string digits =
        std::string(static_cast<std::size_t>(32 - decimals) - intPart.size(), '0') + intPart +
        fracPart;
    // All zero digits are stored as positive, so "-0" and "0" give the same bytes.
    if (digits.find_first_not_of('0') == std::string::npos) negative = false;
    std::memset(b, 0, 17);
    // Bit 0x40 is set for both signs, so even a negative number, whose bit 7 is clear, never looks
    // blank to decodeField's check of the top two bits.
    b[0] = static_cast<std::uint8_t>((negative ? 0x00 : 0x80) | 0x40 | decimals);
    for (int i = 0; i < 32; ++i) {
        int nib = digits[static_cast<std::size_t>(i)] - '0';
        if (negative) nib = 15 - nib;
        if (i % 2 == 0)
            b[1 + i / 2] = static_cast<std::uint8_t>(b[1 + i / 2] | (nib << 4));
        else
            b[1 + i / 2] = static_cast<std::uint8_t>(b[1 + i / 2] | nib);
    }
    return Status::ok();
}

// Checks each type's blank pattern first and returns an empty Value for it. Otherwise it decodes
// the bytes; an Alpha field is read up to its first NUL or up to its size.
Value decodeField(const FieldDef& f, const std::uint8_t* p, const CodePage& cp) {
    switch (f.type) {
        case FieldType::Alpha: {
            if (p[0] == 0) return {};
            std::size_t len = 0;
            while (len < static_cast<std::size_t>(f.size) && p[len]) ++len;
            return cp.decode(std::string_view(reinterpret_cast<const char*>(p), len));
        }
        case FieldType::Short:
            if (allZero(p, 2)) return {};
            return decodeInt(p, 2);
        case FieldType::Long:
        case FieldType::AutoInc:
            if (allZero(p, 4)) return {};
            return decodeInt(p, 4);
        case FieldType::Date:
            if (allZero(p, 4)) return {};
            return Date{static_cast<std::int32_t>(decodeInt(p, 4))};
        case FieldType::Time:
            if (allZero(p, 4)) return {};
            return Time{static_cast<std::int32_t>(decodeInt(p, 4))};
        case FieldType::Number:
        case FieldType::Money:
            if (allZero(p, 8)) return {};
            return decodeDouble(p);
        case FieldType::Timestamp:
            if (allZero(p, 8)) return {};
            return Timestamp{decodeDouble(p)};
        case FieldType::Logical:
            if (p[0] == 0) return {};
            // 0x80 reads as false and any other nonzero byte as true; encodeField writes 0x81 for
            // true.
            return p[0] != 0x80;
        case FieldType::Bcd:
            if ((p[0] & 0xC0) == 0) return {};
            return Bcd{bcdToText(p)};
        case FieldType::Bytes:
            if (allZero(p, static_cast<std::size_t>(f.size))) return {};
            return Bytes(p, p + f.size);
        default:
            return {};  // blob fields are resolved through the .MB file
    }
}

// Because of the memset, every failure below returns with the field all zeros. bcdFromText also
// refuses before it writes anything.
Status encodeField(const FieldDef& f, const Value& v, const CodePage& cp, std::uint8_t* p) {
    const auto size = static_cast<std::size_t>(f.size);
    std::memset(p, 0, size);
    if (v.isNull()) return Status::ok();
    switch (f.type) {
        case FieldType::Alpha: {
            if (!v.is<std::string>()) return rangeError(f, "ein Text wird erwartet");
            // A NUL ends the text in the field: what follows it would be lost without a word.
            if (v.as<std::string>().find('\0') != std::string::npos)
                return rangeError(f,
                                  "der Text enthält ein Nullzeichen, das ein Alpha-Feld "
                                  "nicht speichern kann");
            auto encoded = cp.encode(v.as<std::string>());
            if (!encoded.isOk())
                return rangeError(f, "der Text \"" + v.as<std::string>() +
                                         "\" lässt sich in der Codepage " + cp.name() +
                                         " nicht darstellen");
            const std::string& bytes = encoded.value();
            if (bytes.size() > size)
                return rangeError(f, "der Text \"" + v.as<std::string>() + "\" ist länger als " +
                                         std::to_string(size) + " Zeichen");
            std::memcpy(p, bytes.data(), bytes.size());
            return Status::ok();
        }
        case FieldType::Short: {
            KELMORA_ASSIGN_OR_RETURN(std::int64_t n, asInteger(f, v));
            // -32768 would encode as 00 00, which is blank, so the range starts one above it.
            if (n <= -32768 || n > 32767)
                return rangeError(f, "der Wert " + std::to_string(n) +
                                         " liegt außerhalb des zulässigen Bereichs");
            encodeInt(p, 2, n);
            return Status::ok();
        }
        case FieldType::Long:
        case FieldType::AutoInc: {
            KELMORA_ASSIGN_OR_RETURN(std::int64_t n, asInteger(f, v));
            // As for Short, INT32_MIN would encode as four zero bytes.
            if (n <= INT32_MIN || n > INT32_MAX)
                return rangeError(f, "der Wert " + std::to_string(n) +
                                         " liegt außerhalb des zulässigen Bereichs");
            encodeInt(p, 4, n);
            return Status::ok();
        }
        case FieldType::Date:
            if (!v.is<Date>()) return rangeError(f, "ein Datum wird erwartet");
            // The lowest number would be stored as blank's all-zero bytes, as for Long.
            if (v.as<Date>().day == INT32_MIN)
                return rangeError(f, "der Tag " + std::to_string(v.as<Date>().day) +
                                         " liegt außerhalb des zulässigen Bereichs");
            encodeInt(p, 4, v.as<Date>().day);
            return Status::ok();
        case FieldType::Time:
            if (!v.is<Time>()) return rangeError(f, "eine Uhrzeit wird erwartet");
            if (v.as<Time>().ms == INT32_MIN)
                return rangeError(f, "der Wert " + std::to_string(v.as<Time>().ms) +
                                         " liegt außerhalb des zulässigen Bereichs");
            encodeInt(p, 4, v.as<Time>().ms);
            return Status::ok();
        case FieldType::Number:
        case FieldType::Money: {
            KELMORA_ASSIGN_OR_RETURN(double d, asDouble(f, v));
            if (!std::isfinite(d)) return rangeError(f, "der Wert ist keine endliche Zahl");
            encodeDouble(p, d);
            return Status::ok();
        }
        case FieldType::Timestamp:
            if (!v.is<Timestamp>()) return rangeError(f, "ein Zeitstempel wird erwartet");
            // NaN is no point in time, and the NaN with every bit set would store blank's bytes.
            if (!std::isfinite(v.as<Timestamp>().ms))
                return rangeError(f, "der Wert ist keine endliche Zahl");
            encodeDouble(p, v.as<Timestamp>().ms);
            return Status::ok();
        case FieldType::Logical:
            if (!v.is<bool>()) return rangeError(f, "ein logischer Wert wird erwartet");
            // Zero is left for blank, so false is 0x80 and true is 0x81.
            p[0] = v.as<bool>() ? 0x81 : 0x80;
            return Status::ok();
        case FieldType::Bcd: {
            std::string text;
            if (v.is<Bcd>())
                text = v.as<Bcd>().text;
            else if (v.is<std::int64_t>())
                text = std::to_string(v.as<std::int64_t>());
            else
                return rangeError(f, "eine Dezimalzahl wird erwartet");
            // The field's sizeByte gives the number of decimals to lay out.
            return bcdFromText(text, f.sizeByte, p).withContext("Feld \"" + f.name + "\"");
        }
        case FieldType::Bytes: {
            if (!v.is<Bytes>()) return rangeError(f, "Bytes werden erwartet");
            const auto& b = v.as<Bytes>();
            if (b.size() > size)
                return rangeError(f, counted(b.size(), "Byte", "Bytes") + ", das Feld fasst nur " +
                                         std::to_string(size));
            if (!b.empty()) std::memcpy(p, b.data(), b.size());  // an empty vector's data() is null
            return Status::ok();
        }
        default:
            return rangeError(f, "Memo- und Blob-Felder werden über die .MB-Datei geschrieben");
    }
}

}  // namespace kelmora::paradox
