/*
 * Turns values into the text the dump prints. dumpText picks the form from the alternative the
 * value holds, and looks at the field type only for byte payloads. Dates go through
 * civilFromDayNumber, times are split into hours, minutes and seconds, timestamps into a day
 * number and the milliseconds of that day, and numbers are written with std::to_chars.
 */
#include "paradox/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kelmora::paradox {

std::string formatDate(Date d) {
    int y = 0, m = 0, day = 0;
    civilFromDayNumber(d.day, y, m, day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
    return buf;
}

std::string formatTime(Time t) {
    // Milliseconds are dropped, not rounded, and hours do not wrap: 3723500 ms gives s = 3723 and
    // "01:02:03".
    const int s = t.ms / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}

std::string formatTimestamp(Timestamp t) {
    // floor rather than truncation keeps the milliseconds of the day at zero or above. For
    // example, 5 * 86400000 + 1000 gives day 5 and 1000 ms.
    const double days = std::floor(t.ms / 86400000.0);
    const auto msOfDay = static_cast<std::int32_t>(t.ms - days * 86400000.0);
    return formatDate(Date{static_cast<std::int32_t>(days)}) + " " + formatTime(Time{msOfDay});
}

std::string formatNumber(double d) {
    char buf[512];
    // Without a precision, fixed notation gives the shortest digits that read back to the same
    // double. If that text does not fit the buffer, the general form is used instead.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    if (r.ec != std::errc()) r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    // Negative zero would otherwise print as "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string dumpText(const FieldDef& field, const Value& v) {
    if (v.isNull()) return {};
    if (v.is<std::string>()) return v.as<std::string>();
    if (v.is<std::int64_t>()) return std::to_string(v.as<std::int64_t>());
    if (v.is<double>()) return formatNumber(v.as<double>());
    if (v.is<bool>()) return v.as<bool>() ? "true" : "false";
    if (v.is<Date>()) return formatDate(v.as<Date>());
    if (v.is<Time>()) return formatTime(v.as<Time>());
    if (v.is<Timestamp>()) return formatTimestamp(v.as<Timestamp>());
    if (v.is<Bcd>()) return v.as<Bcd>().text;
    const Bytes& b = v.as<Bytes>();
    // Bytes fields print as two uppercase hex digits per byte: {0x0A, 0xFF} gives "0x0AFF".
    if (field.type == FieldType::Bytes) {
        static const char* hex = "0123456789ABCDEF";
        std::string s = "0x";
        for (auto c : b) {
            s += hex[c >> 4];
            s += hex[c & 15];
        }
        return s;
    }
    // Other byte-holding fields print only their kind and size, such as "[Memo 12 bytes]".
    const char* kind = field.type == FieldType::FmtMemo   ? "FmtMemo"
                       : field.type == FieldType::Ole     ? "OLE"
                       : field.type == FieldType::Graphic ? "Graphic"
                       : field.type == FieldType::Memo    ? "Memo"
                                                          : "Blob";
    return "[" + std::string(kind) + " " + std::to_string(b.size()) + " bytes]";
}

}  // namespace kelmora::paradox
