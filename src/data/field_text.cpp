/*
 * Converts field values to and from the plain kinds the conversions read and write, and parses
 * text into the value a field of a given type stores. The four readers never fail: a kind they
 * cannot read gives an empty text, 0 or false. valueFromText and coerceValue report text that does
 * not parse for the field type as a status with a German message. lookupKey builds the keys that
 * equality lookups compare.
 */
#include "data/field_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/calendar.h"
#include "paradox/value_text.h"

namespace kelmora::data {

using paradox::Bcd;
using paradox::Bytes;
using paradox::Date;
using paradox::FieldType;
using paradox::Time;
using paradox::Timestamp;
using paradox::Value;

std::string valueAsText(const Value& v) {
    if (v.isNull()) return {};
    if (v.is<std::string>()) return v.as<std::string>();
    if (v.is<std::int64_t>()) return std::to_string(v.as<std::int64_t>());
    if (v.is<double>()) return paradox::formatNumber(v.as<double>());
    if (v.is<bool>()) return v.as<bool>() ? "True" : "False";
    if (v.is<Date>()) return germanDate(v.as<Date>().day);
    if (v.is<Time>()) return paradox::formatTime(v.as<Time>());
    // Timestamps hold milliseconds, and floor keeps the time of day non-negative: 90061000 ms
    // gives day 1 and 3661000 ms, while -1000 ms gives day -1 and 86399000 ms.
    if (v.is<Timestamp>()) {
        const double ms = v.as<Timestamp>().ms;
        const auto day = static_cast<std::int32_t>(std::floor(ms / 86400000.0));
        return germanDate(day) + " " +
               paradox::formatTime(Time{static_cast<std::int32_t>(ms - day * 86400000.0)});
    }
    if (v.is<Bcd>()) return v.as<Bcd>().text;
    const Bytes& b = v.as<Bytes>();
    return std::string(b.begin(), b.end());
}

std::int64_t valueAsInteger(const Value& v) {
    if (v.is<std::int64_t>()) return v.as<std::int64_t>();
    // The cast truncates toward zero, so 3.9 reads as 3 and -3.9 as -3.
    if (v.is<double>()) return static_cast<std::int64_t>(v.as<double>());
    if (v.is<bool>()) return v.as<bool>() ? 1 : 0;
    if (v.is<Date>()) return v.as<Date>().day;
    if (v.is<std::string>() || v.is<Bcd>()) {
        const std::string s = v.is<Bcd>() ? v.as<Bcd>().text : v.as<std::string>();
        std::int64_t n = 0;
        // from_chars reads a leading run of digits and accepts no "+" or leading space: "12abc"
        // and "12.50" read 12, while " 12" and "+12" read 0.
        auto r = std::from_chars(s.data(), s.data() + s.size(), n);
        return r.ec == std::errc() ? n : 0;
    }
    return 0;
}

bool valueAsBool(const Value& v) {
    if (v.is<bool>()) return v.as<bool>();
    if (v.is<std::int64_t>()) return v.as<std::int64_t>() != 0;
    if (v.is<std::string>()) {
        const std::string& s = v.as<std::string>();
        return s == "True" || s == "true" || s == "TRUE" || s == "J" || s == "Y" || s == "1";
    }
    return false;
}

double valueAsFloat(const Value& v) {
    if (v.is<double>()) return v.as<double>();
    if (v.is<std::int64_t>()) return static_cast<double>(v.as<std::int64_t>());
    if (v.is<std::string>() || v.is<Bcd>()) {
        std::string s = v.is<Bcd>() ? v.as<Bcd>().text : v.as<std::string>();
        // A decimal comma becomes a point, so "12,5" reads as 12.5; as with integers, a parsable
        // prefix is taken and text that does not start with a number reads 0.
        for (char& c : s)
            if (c == ',') c = '.';
        double d = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), d);
        return r.ec == std::errc() ? d : 0;
    }
    return 0;
}

namespace {

// The field types as Paradox's German edition names them.
const char* germanTypeName(FieldType type) {
    switch (type) {
        case FieldType::Alpha:
            return "Alphanumerisch";
        case FieldType::Date:
            return "Datum";
        case FieldType::Short:
            return "Kurze Zahl";
        case FieldType::Long:
            return "Lange Ganzzahl";
        case FieldType::Money:
            return "Währung";
        case FieldType::Number:
            return "Zahl";
        case FieldType::Logical:
            return "Logisch";
        case FieldType::Memo:
            return "Memo";
        case FieldType::Blob:
            return "Binär";
        case FieldType::FmtMemo:
            return "Formatiertes Memo";
        case FieldType::Ole:
            return "OLE";
        case FieldType::Graphic:
            return "Grafik";
        case FieldType::Time:
            return "Zeit";
        case FieldType::Timestamp:
            return "Zeitstempel";
        case FieldType::AutoInc:
            return "Autoinkrement";
        case FieldType::Bcd:
            return "BCD";
        case FieldType::Bytes:
            return "Bytes";
    }
    // Reached for a type value the switch does not list.
    return "unbekannt";
}

// Builds the invalid-argument status for text a field of `type` cannot take, naming the text and
// the German type name.
Status badText(FieldType type, const std::string& text) {
    return Status::invalidArgument("\"" + text + "\" ist kein gültiger Wert für ein Feld vom Typ " +
                                   germanTypeName(type));
}

}  // namespace

Result<Value> valueFromText(FieldType type, const std::string& text) {
    // Empty text yields a blank value for every type, before any parsing.
    if (text.empty()) return Value();
    switch (type) {
        case FieldType::Alpha:
        case FieldType::Memo:
        case FieldType::FmtMemo:
            return Value(text);
        case FieldType::Date: {
            auto d = parseGermanDate(text);
            if (!d) return badText(type, text);
            return Value(Date{*d});
        }
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc: {
            std::int64_t n = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), n);
            // The whole text must be consumed, so "12 " and "12a" are rejected; from_chars also
            // rejects a leading "+".
            if (r.ec != std::errc() || r.ptr != text.data() + text.size())
                return badText(type, text);
            return Value(n);
        }
        case FieldType::Number:
        case FieldType::Money: {
            std::string s = text;
            // "12,5" and "12.5" both store 12.5; as with integers, any trailing character rejects
            // the text.
            for (char& c : s)
                if (c == ',') c = '.';
            double d = 0;
            auto r = std::from_chars(s.data(), s.data() + s.size(), d);
            if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return badText(type, text);
            return Value(d);
        }
        case FieldType::Bcd: {
            std::string s = text;
            for (char& c : s)
                if (c == ',') c = '.';
            return Value(Bcd{s});
        }
        case FieldType::Time: {
            int h = 0, m = 0, sec = 0;
            char c1 = 0, c2 = 0;
            // Hour, separator and minute must parse and the separator must be a colon; seconds are
            // optional. "8:30" stores (8*60+30)*60*1000 = 30600000 ms and "8:30:15" stores
            // 30615000.
            if (std::sscanf(text.c_str(), "%d%c%d%c%d", &h, &c1, &m, &c2, &sec) < 3 || c1 != ':' ||
                h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
                return badText(type, text);
            return Value(Time{((h * 60 + m) * 60 + sec) * 1000});
        }
        case FieldType::Logical:
            // Besides the forms valueAsBool reads, "T" and "F" are accepted here; matching is
            // case-sensitive, so "yes" is rejected.
            if (text == "True" || text == "true" || text == "TRUE" || text == "J" || text == "Y" ||
                text == "T" || text == "1")
                return Value(true);
            if (text == "False" || text == "false" || text == "FALSE" || text == "N" ||
                text == "F" || text == "0")
                return Value(false);
            return badText(type, text);
        default:
            // Every other type, Timestamp and Blob among them, stores the text's bytes unchanged.
            return Value(Bytes(text.begin(), text.end()));
    }
}

Result<Value> coerceValue(FieldType type, const Value& v) {
    if (v.isNull()) return v;
    // Text goes through valueFromText for every field type, so its parse errors surface here.
    if (v.is<std::string>()) return valueFromText(type, v.as<std::string>());
    switch (type) {
        case FieldType::Alpha:
        case FieldType::Memo:
            // Other kinds become their valueAsText form, so integer 7 stores "7"; FmtMemo is not
            // listed here and keeps the value unchanged.
            return Value(valueAsText(v));
        case FieldType::Number:
        case FieldType::Money:
            if (v.is<std::int64_t>()) return Value(static_cast<double>(v.as<std::int64_t>()));
            return v;
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
            if (v.is<double>())
                return Value(static_cast<std::int64_t>(std::llround(v.as<double>())));
            return v;
        default:
            // Any other combination passes unchanged, without checking the kind against the type.
            return v;
    }
}

std::string lookupKey(const Value& v) {
    if (v.isNull()) return {};
    if (v.is<double>()) {
        const double d = v.as<double>();
        // A whole double below 1e15 in magnitude keys like the integer, so 3.0 and integer 3 both
        // give "3".
        if (std::nearbyint(d) == d && std::fabs(d) < 1e15)
            return std::to_string(static_cast<std::int64_t>(d));
    }
    // The "d" prefix keeps day 3 of a date apart from the number 3.
    if (v.is<Date>()) return "d" + std::to_string(v.as<Date>().day);
    return valueAsText(v);
}

}  // namespace kelmora::data
