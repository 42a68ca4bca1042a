// Record bytes <-> values: round trips for every field type, the byte forms found in real
// tables, the order the encodings must keep, BCD text, Alpha limits and day numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/code_page.h"
#include "paradox/field_codec.h"
#include "paradox/value.h"
#include "paradox/value_text.h"
#include "support/byte_text.h"

namespace kelmora::paradox {
namespace {

// The code page is opened on first use and kept for the whole test run, so every case shares one
// object; the result is dereferenced without a check.
const CodePage& cp1252() {
    static auto cp = CodePage::open("CP1252");
    return *cp.value();
}

// Used only by the refusal case where the euro sign must be missing from the code page.
const CodePage& cp437() {
    static auto cp = CodePage::open("CP437");
    return *cp.value();
}

// Callers give only the type and the size byte, and fieldByteSize derives the stored width from
// them. The cases below bear this out: a Bcd field with size byte 6 is 17 bytes wide, and Alpha 4
// is 4 bytes. The name defaults to "F"; the refusal test passes "Name" so it can look for the
// field name in the message.
FieldDef field(FieldType type, int sizeByte = 0, const char* name = "F") {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.sizeByte = sizeByte;
    f.size = fieldByteSize(type, sizeByte);
    return f;
}

// Builds the text shown in failure messages. Blank is tested first because a blank Value holds no
// typed content. Doubles and timestamps print with %.17g, so two values that differ only in the
// last bit still print differently.
std::string show(const FieldDef& f, const Value& v) {
    if (v.isNull()) return "<blank>";
    if (v.is<Date>())
        return formatDate(v.as<Date>()) + " (day " + std::to_string(v.as<Date>().day) + ")";
    if (v.is<Time>()) return std::to_string(v.as<Time>().ms) + " ms";
    if (v.is<Timestamp>()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g ms", v.as<Timestamp>().ms);
        return buf;
    }
    if (v.is<double>()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", v.as<double>());
        return buf;
    }
    return dumpText(f, v);
}

// Encodes into a buffer with guard bytes on both sides, checks that exactly the field's
// bytes were written, and returns them.
std::vector<std::uint8_t> encodeChecked(const FieldDef& f, const Value& v, const CodePage& cp,
                                        Status* status = nullptr) {
    // The guard bytes are 0xA5 rather than zero. A stray write of blank zeros just past the field
    // would otherwise go unnoticed.
    constexpr std::size_t kGuard = 8;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(f.size) + 2 * kGuard, 0xA5);
    Status s = encodeField(f, v, cp, buf.data() + kGuard);
    for (std::size_t i = 0; i < kGuard; ++i) {
        EXPECT_EQ(buf[i], 0xA5) << "byte written before the field";
        EXPECT_EQ(buf[buf.size() - 1 - i], 0xA5) << "byte written after the field";
    }
    // With a status pointer the caller judges the result itself, as the refusal test does. The
    // guard checks still run, so a refused encode must not write outside the field either.
    if (status)
        *status = s;
    else
        EXPECT_TRUE(s.isOk()) << s.message();
    // Only the field's own bytes are returned, even when encoding failed.
    return {buf.begin() + kGuard, buf.end() - kGuard};
}

// ------------------------------------------------------------------ round trips

struct RoundTrip {
    // Shown through SCOPED_TRACE, so a failure names its case.
    const char* label;
    FieldDef field;
    Value value;
    Value expected;  // what decoding gives back (defaults to value)
};

// Used for values that decode unchanged, so the expected value is a copy of the input.
RoundTrip rt(const char* label, FieldDef f, Value v) {
    return {label, f, v, v};
}
RoundTrip rt(const char* label, FieldDef f, Value v, Value expected) {
    return {label, f, std::move(v), std::move(expected)};
}

TEST(FieldCodec, EveryTypeRoundTrips) {
    // B0 has no decimals. B32 has the most decimals the cases use; with it only a zero integer
    // part fits, because all 32 digit places go to decimals.
    const auto A10 = field(FieldType::Alpha, 10), A1 = field(FieldType::Alpha, 1);
    const auto S = field(FieldType::Short), I = field(FieldType::Long);
    const auto AI = field(FieldType::AutoInc), D = field(FieldType::Date);
    const auto T = field(FieldType::Time), TS = field(FieldType::Timestamp);
    const auto N = field(FieldType::Number), M = field(FieldType::Money);
    const auto L = field(FieldType::Logical), B2 = field(FieldType::Bcd, 2);
    const auto B0 = field(FieldType::Bcd, 0), B32 = field(FieldType::Bcd, 32);
    const auto Y4 = field(FieldType::Bytes, 4);
    // The "min storable" cases stop one above the type's minimum, -32767 and -2147483647. The
    // refusal test shows the true minimum is refused, because its bytes would equal blank.
    const std::vector<RoundTrip> cases = {
        rt("alpha", A10, "Hello"),
        rt("alpha full width", A10, "0123456789"),
        rt("alpha one char", A1, "x"),
        rt("alpha code page 1252", A10, "Größe €"),
        rt("alpha empty text is blank", A10, "", Value()),
        rt("alpha blank", A10, Value()),
        rt("short zero is not blank", S, 0),
        rt("short 1", S, 1),
        rt("short -1", S, -1),
        rt("short max", S, 32767),
        rt("short min storable", S, -32767),
        rt("short from whole double", S, 12.0, 12),
        rt("short blank", S, Value()),
        rt("long", I, 123456789),
        rt("long negative", I, -123456789),
        rt("long max", I, std::int64_t{2147483647}),
        rt("long min storable", I, std::int64_t{-2147483647}),
        rt("long zero", I, 0),
        rt("long blank", I, Value()),
        rt("autoinc", AI, 44),
        rt("autoinc blank", AI, Value()),
        rt("date", D, Date{728783}),
        rt("date day 1", D, Date{1}),
        rt("date day 0", D, Date{0}),
        rt("date negative", D, Date{-366}),
        rt("date blank", D, Value()),
        rt("time midnight is not blank", T, Time{0}),
        rt("time last ms", T, Time{86399999}),
        rt("time blank", T, Value()),
        rt("timestamp", TS, Timestamp{63190864271000.0}),
        rt("timestamp with ms", TS, Timestamp{63190864271123.0}),
        rt("timestamp blank", TS, Value()),
        rt("number zero is not blank", N, 0.0),
        rt("negative zero reads as zero", N, -0.0, 0.0),
        rt("number 1", N, 1.0),
        rt("number -1", N, -1.0),
        rt("number fraction", N, -1234.5678),
        rt("number huge", N, 1.5e300),
        rt("number tiny negative", N, -4.9e-324),
        rt("number from integer", N, 7, 7.0),
        rt("number blank", N, Value()),
        rt("money", M, 12.34),
        rt("money negative", M, -0.01),
        rt("money blank", M, Value()),
        rt("logical true", L, true),
        rt("logical false", L, false),
        rt("logical blank", L, Value()),
        rt("bcd", B2, Bcd{"-13.12"}),
        rt("bcd trailing zeros drop", B2, Bcd{"12.50"}, Bcd{"12.5"}),
        rt("bcd from integer", B2, 42, Bcd{"42"}),
        rt("bcd zero", B2, Bcd{"0"}),
        rt("bcd negative zero", B2, Bcd{"-0.00"}, Bcd{"0"}),
        rt("bcd leading zeros and plus", B0, Bcd{"+000123"}, Bcd{"123"}),
        rt("bcd 30 integer digits", B2, Bcd{"123456789012345678901234567890.99"}),
        rt("bcd 32 decimals", B32, Bcd{"-0." + std::string(31, '0') + "1"}),
        rt("bcd 32 decimals zero", B32, Bcd{"0"}),
        rt("bcd blank", B2, Value()),
        rt("bytes", Y4, Bytes{1, 2, 3, 4}),
        rt("bytes short value is zero padded", Y4, Bytes{0xFF}, Bytes{0xFF, 0, 0, 0}),
        rt("bytes blank", Y4, Value()),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto bytes = encodeChecked(c.field, c.value, cp1252());
        // Blank and all-zero bytes must match in both directions. A blank must write only zeros,
        // and every real value, even 0, false or midnight, must leave at least one nonzero byte,
        // or it would read back blank.
        const bool allZero = std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0; });
        EXPECT_EQ(allZero, c.expected.isNull()) << "blank must be all zeros, values never";
        // Decoding uses the same code page as encoding, so the Alpha text with non-ASCII letters
        // must come back as the same string.
        const Value back = decodeField(c.field, bytes.data(), cp1252());
        // The hex bytes are printed too, so a mismatch shows whether encoding or decoding went
        // wrong.
        EXPECT_EQ(back, c.expected) << show(c.field, back) << " != " << show(c.field, c.expected)
                                    << " (bytes " << test::hexBytes(bytes) << ")";
    }
}

// ------------------------------------------------------------------ worked byte examples

struct Worked {
    const char* label;
    FieldDef field;
    Value value;
    std::vector<std::uint8_t> bytes;
};

// Assembles a 17-byte BCD image: header byte, 12 fill bytes, then a 4-byte tail. In the "# 40"
// case the header 0xC6 is the sign bit 0x80, the 0x40 bit and 6 decimals. The tail 0x40 0x00 0x00
// 0x00 holds the digits 4 and 0 followed by six zero decimals. For -40 the fill is 0xFF and every
// byte after the header is the complement, so 0x40 becomes 0xBF.
std::vector<std::uint8_t> bcdBytes(std::uint8_t first, std::uint8_t fill,
                                   std::vector<std::uint8_t> tail) {
    std::vector<std::uint8_t> b{first};
    b.insert(b.end(), 12, fill);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

TEST(FieldCodec, MatchesTheBytesOfRealTables) {
    // 11:11:11 is (39600 + 660 + 11) × 1000 = 40,271,000 ms. The timestamp adds this to the day
    // number times 86,400,000 ms.
    const auto ms11 = (11 * 3600 + 11 * 60 + 11) * 1000;
    const double ts = static_cast<double>(dayNumber(2003, 6, 10)) * 86400000.0 + ms11;
    // Integers are stored big-endian with the top bit flipped: 40 = 0x0028 becomes 80 28, and -40
    // = 0xFFD8 becomes 7F D8. The time 40,271,000 = 0x02667C98 becomes 82 66 7C 98. For doubles,
    // positives get the sign bit set (1.0 = 3FF0… becomes BF F0…) and negatives have every bit
    // inverted (-1.0 = BFF0… becomes 40 0F FF…). Money uses the same bytes as Number.
    const std::vector<Worked> cases = {
        {"S 40", field(FieldType::Short), 40, {0x80, 0x28}},
        {"S -40", field(FieldType::Short), -40, {0x7F, 0xD8}},
        {"I 40", field(FieldType::Long), 40, {0x80, 0x00, 0x00, 0x28}},
        {"I -40", field(FieldType::Long), -40, {0x7F, 0xFF, 0xFF, 0xD8}},
        {"+ 1", field(FieldType::AutoInc), 1, {0x80, 0x00, 0x00, 0x01}},
        {"D 1970-01-01",
         field(FieldType::Date),
         Date{dayNumber(1970, 1, 1)},
         {0x80, 0x0A, 0xF9, 0x3B}},
        {"T 11:11:11", field(FieldType::Time), Time{ms11}, {0x82, 0x66, 0x7C, 0x98}},
        {"N 1", field(FieldType::Number), 1.0, {0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"N -1", field(FieldType::Number), -1.0, {0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"N 200", field(FieldType::Number), 200.0, {0xC0, 0x69, 0, 0, 0, 0, 0, 0}},
        {"N -200",
         field(FieldType::Number),
         -200.0,
         {0x3F, 0x96, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"$ 200", field(FieldType::Money), 200.0, {0xC0, 0x69, 0, 0, 0, 0, 0, 0}},
        {"@ 2003-06-10 11:11:11",
         field(FieldType::Timestamp),
         Timestamp{ts},
         {0xC2, 0xCC, 0xBC, 0x64, 0x5E, 0x5E, 0x4C, 0x00}},
        {"L true", field(FieldType::Logical), true, {0x81}},
        {"L false", field(FieldType::Logical), false, {0x80}},
        {"L blank", field(FieldType::Logical), Value(), {0x00}},
        {"# 40", field(FieldType::Bcd, 6), Bcd{"40"},
         bcdBytes(0xC6, 0x00, {0x40, 0x00, 0x00, 0x00})},
        {"# -40", field(FieldType::Bcd, 6), Bcd{"-40"},
         bcdBytes(0x46, 0xFF, {0xBF, 0xFF, 0xFF, 0xFF})},
        {"D blank", field(FieldType::Date), Value(), {0, 0, 0, 0}},
        {"N blank", field(FieldType::Number), Value(), std::vector<std::uint8_t>(8, 0)},
        {"# blank", field(FieldType::Bcd, 6), Value(), std::vector<std::uint8_t>(17, 0)},
        {"A blank", field(FieldType::Alpha, 3), Value(), {0, 0, 0}},
        {"A text", field(FieldType::Alpha, 4), "ab", {'a', 'b', 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Checks the table itself, so a mistyped byte list fails here and not as a confusing
        // encode mismatch.
        ASSERT_EQ(c.bytes.size(), static_cast<std::size_t>(c.field.size));
        // Comparing hex strings makes a mismatch print readable bytes on both sides.
        EXPECT_EQ(test::hexBytes(encodeChecked(c.field, c.value, cp1252())),
                  test::hexBytes(c.bytes));
        // Decoding must give back exactly the written value, so each case checks both directions.
        EXPECT_EQ(decodeField(c.field, c.bytes.data(), cp1252()), c.value);
    }
}

// Byte-wise comparison of encoded values must follow the values' order: index keys are
// copied from records and compared with memcmp.
TEST(FieldCodec, EncodedBytesSortLikeTheValues) {
    // Each list is in strictly ascending order, so each value is compared only with the one before
    // it and the chain gives the whole order.
    struct Ordered {
        const char* label;
        FieldDef field;
        std::vector<Value> ascending;
    };
    // The number list brackets zero with the smallest subnormals, ±4.9e-324, to check that the
    // sign handling keeps them on the right side of zero. The bcd list checks that -100 sorts
    // before -99.99 although it has more digits.
    const std::vector<Ordered> cases = {
        {"short", field(FieldType::Short), {-32767, -256, -255, -1, 0, 1, 255, 256, 32767}},
        {"long",
         field(FieldType::Long),
         {std::int64_t{-2147483647}, -65536, -1, 0, 1, 65536, std::int64_t{2147483647}}},
        {"date", field(FieldType::Date), {Date{-366}, Date{-1}, Date{0}, Date{1}, Date{719163}}},
        {"time", field(FieldType::Time), {Time{0}, Time{1}, Time{1000}, Time{86399999}}},
        {"number",
         field(FieldType::Number),
         {-1e300, -200.0, -1.0, -0.5, -4.9e-324, 0.0, 4.9e-324, 0.5, 1.0, 200.0, 1e300}},
        {"timestamp",
         field(FieldType::Timestamp),
         {Timestamp{-1e10}, Timestamp{-1}, Timestamp{0}, Timestamp{1}, Timestamp{6.3e13}}},
        {"bcd",
         field(FieldType::Bcd, 2),
         {Bcd{"-100"}, Bcd{"-99.99"}, Bcd{"-1"}, Bcd{"-0.01"}, Bcd{"0"}, Bcd{"0.01"}, Bcd{"1"},
          Bcd{"99.99"}, Bcd{"100"}}},
        {"logical", field(FieldType::Logical), {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Blank sorts first of all.
        std::vector<std::uint8_t> prev(static_cast<std::size_t>(c.field.size), 0);
        // Names the previous value in failure messages; the chain starts at blank.
        std::string prevText = "<blank>";
        for (const auto& v : c.ascending) {
            const auto cur = encodeChecked(c.field, v, cp1252());
            // The first value of each list must beat all zeros too. For Short, -32767 = 0x8001
            // becomes 00 01, just above blank; -32768 would become 00 00 and collide with it.
            EXPECT_LT(std::memcmp(prev.data(), cur.data(), prev.size()), 0)
                << prevText << " should sort before " << show(c.field, v) << ": "
                << test::hexBytes(prev) << " vs " << test::hexBytes(cur);
            // The bytes just written become the reference for the next value.
            prev = cur;
            prevText = show(c.field, v);
        }
    }
}

// ------------------------------------------------------------------ refused values

TEST(FieldCodec, RefusesValuesThatDoNotFit) {
    // Each case carries its own code page, so characters missing from one page can be tested.
    struct Refused {
        const char* label;
        FieldDef field;
        Value value;
        const CodePage* cp;
    };
    // The field is named "Name" so the check after the loop can find the field name in the
    // message.
    const auto A5 = field(FieldType::Alpha, 5, "Name");
    // The cases cover width, range, fractions, code-page misses, non-finite doubles, and values of
    // the wrong kind for the field. Memo text is refused here too, because encodeField does not
    // write it into the record.
    const std::vector<Refused> cases = {
        {"alpha one char too long", A5, "abcdef", &cp1252()},
        {"alpha too long after encoding", A5, "Größer", &cp1252()},
        {"alpha not in code page 1252", A5, "日本", &cp1252()},
        {"euro sign not in code page 437", A5, "5 €", &cp437()},
        {"alpha given a number", A5, 5, &cp1252()},
        {"short above range", field(FieldType::Short), 32768, &cp1252()},
        {"short minimum is the blank's twin", field(FieldType::Short), -32768, &cp1252()},
        {"short fraction", field(FieldType::Short), 1.5, &cp1252()},
        {"short given text", field(FieldType::Short), "1", &cp1252()},
        {"long above range", field(FieldType::Long), std::int64_t{2147483648}, &cp1252()},
        {"long minimum", field(FieldType::Long), std::int64_t{-2147483648}, &cp1252()},
        {"autoinc above range", field(FieldType::AutoInc), std::int64_t{1} << 40, &cp1252()},
        {"number not finite", field(FieldType::Number), std::numeric_limits<double>::infinity(),
         &cp1252()},
        {"number NaN", field(FieldType::Number), std::numeric_limits<double>::quiet_NaN(),
         &cp1252()},
        {"money given text", field(FieldType::Money), "1.00", &cp1252()},
        {"date given a number", field(FieldType::Date), 728783, &cp1252()},
        {"time given a date", field(FieldType::Time), Date{1}, &cp1252()},
        {"timestamp given a number", field(FieldType::Timestamp), 1.0, &cp1252()},
        {"logical given a number", field(FieldType::Logical), 1, &cp1252()},
        {"bcd too many decimals", field(FieldType::Bcd, 2), Bcd{"1.234"}, &cp1252()},
        {"bcd given a double", field(FieldType::Bcd, 2), 1.5, &cp1252()},
        {"bytes too long", field(FieldType::Bytes, 2), Bytes{1, 2, 3}, &cp1252()},
        {"bytes given text", field(FieldType::Bytes, 2), "ab", &cp1252()},
        {"memo is written through the blob file", field(FieldType::Memo, 20), "text", &cp1252()},
    };
    // Every case goes through encodeChecked, so a refusal must also leave the guard bytes
    // untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Status s;
        encodeChecked(c.field, c.value, *c.cp, &s);
        EXPECT_FALSE(s.isOk());
        // An empty message would leave the user without a reason for the refusal.
        EXPECT_FALSE(s.message().empty());
    }
    // The refusal message must name the field, here "Name", not only the problem.
    Status s;
    encodeChecked(A5, "abcdef", cp1252(), &s);
    EXPECT_NE(s.message().find("Name"), std::string::npos) << s.message();
}

// ------------------------------------------------------------------ BCD text

TEST(FieldCodec, BcdTextConversions) {
    struct BcdCase {
        std::string in;
        // The number of decimals the field keeps, passed to bcdFromText.
        int decimals;
        // Whether bcdFromText must accept the text.
        bool ok;
        std::string out;  // text read back when ok
    };
    // The lengths mark the limits: 26 integer digits fit beside 6 decimals but 27 do not, and 32
    // digits fit with no decimals but 33 do not. So there are 32 digit places in all.
    const std::string d26(26, '9'), d27(27, '9'), d32(32, '9'), d33(33, '9');
    // Extra decimals are refused, not rounded ("1.005" with 2). A missing integer or fraction part
    // is accepted (".5", "5."). Spaces, commas, exponents, repeated signs, and texts with no digit
    // at all are refused.
    const std::vector<BcdCase> cases = {
        {"-13.123457", 6, true, "-13.123457"},
        {"13.5", 6, true, "13.5"},
        {"0.000001", 6, true, "0.000001"},
        {"-0.000001", 6, true, "-0.000001"},
        {"+7", 0, true, "7"},
        {"007.10", 2, true, "7.1"},
        {".5", 1, true, "0.5"},
        {"5.", 1, true, "5"},
        {"1.2300", 2, true, "1.23"},
        {"-0", 0, true, "0"},
        {d26, 6, true, d26},
        {"-" + d26 + ".999999", 6, true, "-" + d26 + ".999999"},
        {d32, 0, true, d32},
        {"0." + std::string(31, '0') + "1", 32, true, "0." + std::string(31, '0') + "1"},
        {d27, 6, false, ""},
        {d33, 0, false, ""},
        {"1", 32, false, ""},
        {"0.1", 0, false, ""},
        {"1.005", 2, false, ""},
        {"", 2, false, ""},
        {"-", 2, false, ""},
        {".", 2, false, ""},
        {"1e5", 2, false, ""},
        {"1.2.3", 2, false, ""},
        {" 1", 2, false, ""},
        {"1,5", 2, false, ""},
        {"--1", 2, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.in + "\" with " + std::to_string(c.decimals) + " decimals");
        // Holds the 17-byte image plus 4 guard bytes behind it.
        std::uint8_t b[17 + 4];
        std::memset(b, 0xA5, sizeof b);
        Status s = bcdFromText(c.in, c.decimals, b);
        ASSERT_EQ(s.isOk(), c.ok) << s.message();
        if (!c.ok) {
            EXPECT_FALSE(s.message().empty());
            continue;
        }
        // The guards are checked only for accepted text.
        for (int i = 17; i < 21; ++i) EXPECT_EQ(b[i], 0xA5) << "written past 17 bytes";
        // The low six bits of the header hold the decimal count.
        EXPECT_EQ(b[0] & 0x3F, c.decimals);
        // The 0x80 bit marks a value that is not negative. "-0" reads back as "0", so its bit is
        // set as well.
        EXPECT_EQ((b[0] & 0x80) != 0, c.out[0] != '-') << "sign bit";
        // bcdToText drops trailing decimal zeros and leading zeros, as the expected texts show.
        EXPECT_EQ(bcdToText(b), c.out);
    }
}

TEST(FieldCodec, BcdBlanksAndNoise) {
    const auto f = field(FieldType::Bcd, 6);
    std::uint8_t b[17] = {};
    EXPECT_TRUE(decodeField(f, b, cp1252()).isNull()) << "all zeros";
    b[0] = 0x06;  // the decimals byte alone, as Paradox 7 writes a blank
    EXPECT_TRUE(decodeField(f, b, cp1252()).isNull()) << "decimals byte alone";
    b[0] = 0x40 | 0x06;  // not blank, negative, all digit nibbles 0 -> "15 - 0" = F: noise
    // The 0x40 bit makes the image a value and not a blank. Its digit nibbles read as zeros, so it
    // decodes as Bcd 0.
    EXPECT_EQ(decodeField(f, b, cp1252()), Value(Bcd{"0"}));

    // Digits after a nibble that is no decimal digit are noise and read as zeros.
    ASSERT_TRUE(bcdFromText("12345", 2, b).isOk());  // ... 01 23 45 00 (last two = decimals)
    // Byte 15 becomes 0x4C and byte 16 becomes 0xFF, so the digits run 1 2 3 4 C F F. The C is no
    // decimal digit, so it and everything after it read as 0. The result is 12340 with decimals
    // 00, which prints as "12340".
    b[15] = static_cast<std::uint8_t>((b[15] & 0xF0) | 0x0C);
    b[16] = 0xFF;
    EXPECT_EQ(bcdToText(b), "12340");
    // More decimals than digits in the header byte are capped.
    b[0] = 0xC0 | 0x3F;
    EXPECT_FALSE(bcdToText(b).empty());
}

// ------------------------------------------------------------------ blob pointers

TEST(FieldCodec, BlobPointerLayout) {
    // A 14-byte Memo field keeps its first 4 bytes for the leader, and the pointer takes the last
    // 10.
    const auto f = field(FieldType::Memo, 14);  // 4-byte leader
    // The 0x5A filler shows that the leader bytes are left as they were.
    std::vector<std::uint8_t> rec(14, 0x5A);
    // The fields are given in the order offset, index, length, mod.
    const BlobPointer ptr{0x12300, 0x05, 0x01020304, 0xBEEF};
    encodeBlobPointer(f, ptr, rec.data());
    // The index shares the offset's lowest byte. Offset 0x12300 is written 00 23 01 00
    // little-endian, with its low 00 replaced by index 05. Length and mod follow little-endian.
    EXPECT_EQ(test::hexBytes(rec), "5A 5A 5A 5A 05 23 01 00 04 03 02 01 EF BE");
    const BlobPointer back = decodeBlobPointer(f, rec.data());
    EXPECT_EQ(back.offset, ptr.offset);
    EXPECT_EQ(back.index, ptr.index);
    EXPECT_EQ(back.length, ptr.length);
    EXPECT_EQ(back.mod, ptr.mod);

    // With no leader, the pointer starts at byte 0.
    const std::uint8_t single[] = {0xFF, 0x10, 0x00, 0x00, 0x10, 0x27, 0, 0, 0x02, 0x00};
    const auto b10 = field(FieldType::Blob, 10);  // no leader
    const BlobPointer s = decodeBlobPointer(b10, single);
    // The low byte of the offset is taken as zero, since that byte holds the index 0xFF: 00 10 00
    // 00 gives 0x1000.
    EXPECT_EQ(s.offset, 0x1000u);
    EXPECT_EQ(s.index, 0xFF);
    // 10 27 00 00 read little-endian is 0x2710 = 10000.
    EXPECT_EQ(s.length, 10000u);
    EXPECT_EQ(s.mod, 2);
}

}  // namespace
}  // namespace kelmora::paradox
