// append_edit: a small table made by the engine (keyed or not, plain or encrypted, with a memo
// field, a field of every other kind and, when keyed, a secondary index on one field and a
// case-insensitive composite one), then a sequence of appends, edits, bulk appends, flushes
// and reopenings read from the fuzz input. A model (the records the table must hold) follows
// every operation the engine accepts. An operation that the model says cannot be stored must be
// refused, one it can store must be carried out; after a refusal the table must still equal
// the model. At the end the table is flushed, checkTable must report nothing, and the reopened
// table must hold exactly the model's records (and find each one by its key).
//
// One operation is a power cut: the table's writes go through the fault-injecting file system,
// which from a chosen write on fails every write, as if the process had died there in the
// middle of a batch of appends and edits. The run ends with it: what the disk holds must open
// and read whole and hold each record as it was before the batch or as one of the batch's
// operations made it (by key, each key once, none from before the batch gone; without a key,
// row by row, the batch's appends a prefix of them in order); without a cut, exactly as the
// batch left it. A repair must then bring it back into order without guessing and without
// changing a record.
//
// Input: byte 0 and 1 choose the table (see Setup), the rest is a sequence of operations.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/code_page.h"
#include "paradox/table.h"
#include "paradox/table_checker.h"
#include "paradox/table_creator.h"
#include "paradox/table_repair.h"
#include "paradox/value_text.h"
#include "platform/fault_file_system.h"
#include "platform/memory_file_system.h"

using namespace kelmora;
using paradox::FieldType;
using paradox::Value;

namespace {

const char* const kPath = "/m/MODELL.DB";
constexpr int kMaxOps = 300;
constexpr std::size_t kMaxRecords = 1200;

// Control characters as \xNN, so that a message with a NUL in a text still prints whole.
std::string escaped(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 || c == '\n') {
            out += static_cast<char>(c);
            continue;
        }
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        out += buf;
    }
    return out;
}

std::string show(const Value& v) {
    if (v.isNull()) return "(blank)";
    if (v.is<std::string>()) {
        const std::string& s = v.as<std::string>();
        return "\"" + escaped(s.size() > 60 ? s.substr(0, 60) + "..." : s) + "\"";
    }
    if (v.is<std::int64_t>()) return std::to_string(v.as<std::int64_t>()) + " (int)";
    if (v.is<double>()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g (double)", v.as<double>());
        return buf;
    }
    if (v.is<bool>()) return v.as<bool>() ? "true" : "false";
    if (v.is<paradox::Date>()) return "date " + std::to_string(v.as<paradox::Date>().day);
    if (v.is<paradox::Time>()) return "time " + std::to_string(v.as<paradox::Time>().ms);
    if (v.is<paradox::Timestamp>()) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "timestamp %.17g", v.as<paradox::Timestamp>().ms);
        return buf;
    }
    if (v.is<paradox::Bcd>()) return "bcd " + v.as<paradox::Bcd>().text;
    std::string s = "bytes";
    for (auto b : v.as<paradox::Bytes>()) s += " " + std::to_string(b);
    return s;
}

// KELMORA_FUZZ_TRACE=1 prints every operation (for replaying a crash input).
bool trace() {
    static const bool on = std::getenv("KELMORA_FUZZ_TRACE") != nullptr;
    return on;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "append_edit: %s\n", escaped(what).c_str());
    std::abort();
}

// ------------------------------------------------------------------ bytes in

// The fuzz input, or (for bulk appends) a generator seeded from it.
class Source {
  public:
    Source(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit Source(std::uint64_t seed) : seed_(seed | 1) {}
    bool done() const { return !seed_ && pos_ >= size_; }
    std::uint8_t u8() {
        if (seed_) {
            seed_ ^= seed_ << 13;
            seed_ ^= seed_ >> 7;
            seed_ ^= seed_ << 17;
            return static_cast<std::uint8_t>(seed_ >> 24);
        }
        return pos_ < size_ ? data_[pos_++] : 0;
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() { return u16() | (static_cast<std::uint32_t>(u16()) << 16); }
    std::uint64_t u64() { return u32() | (static_cast<std::uint64_t>(u32()) << 32); }

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0, pos_ = 0;
    std::uint64_t seed_ = 0;
};

// ------------------------------------------------------------------ the table

struct Setup {
    bool keyed = false;
    bool encrypted = false;
    bool combine = false;
    bool compositeIndex = false;
    enum class Key { Long, AlphaBinary, AlphaIntl } key = Key::Long;
    int blockSizeKiB = 1;
    int level = 7;
    int codePage = 1252;
    std::string password() const { return encrypted ? "geheim" : ""; }
};

// Field positions.
enum : int {
    kKey,
    kName,
    kMemo,
    kNumber,
    kDate,
    kLogical,
    kShort,
    kBcd,
    kTime,
    kStamp,
    kBytes,
    kAuto,
    kMoney,
    kFieldCount
};

std::vector<paradox::FieldSpec> fieldSpecs(const Setup& s) {
    const bool alphaKey = s.key != Setup::Key::Long;
    return {
        {"SCHLUESSEL", alphaKey ? FieldType::Alpha : FieldType::Long, alphaKey ? 6 : 0},
        {"NAME", FieldType::Alpha, 12},
        {"NOTIZ", FieldType::Memo, 15},  // leader of 5 bytes
        {"BETRAG", FieldType::Number, 0},
        {"DATUM", FieldType::Date, 0},
        {"AKTIV", FieldType::Logical, 0},
        {"ANZAHL", FieldType::Short, 0},
        {"DEZIMAL", FieldType::Bcd, 2},
        {"ZEIT", FieldType::Time, 0},
        {"STEMPEL", FieldType::Timestamp, 0},
        {"ROH", FieldType::Bytes, 3},
        {"LFDNR", FieldType::AutoInc, 0},
        {"GELD", FieldType::Money, 0},
    };
}

// ------------------------------------------------------------------ values

// Ω is in none of the code pages used here, € only in 1252; "a" and "A" differ only in case.
const char* const kPieces[] = {"a", "Z", "0", "9", " ", "x", "ä",  "Ö",
                               "ß", "é", "€", "Ω", "'", "-", "\t", "A"};

std::string text(Source& in, std::size_t maxPieces) {
    const std::size_t n = in.u8() % (maxPieces + 1);
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t p = in.u8();
        if (p == 0xFF)
            s += '\0';  // now and then
        else
            s += kPieces[p % 16];
    }
    return s;
}

double edgeDouble(Source& in) {
    static const double kEdges[] = {0.0,
                                    -0.0,
                                    1.5,
                                    -2.25,
                                    1e300,
                                    -1e300,
                                    5e-324,
                                    std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::bit_cast<double>(~std::uint64_t{0}),
                                    6.36e13,
                                    -86400000.0,
                                    0.1,
                                    123456789.0};
    const std::uint8_t k = in.u8();
    if (k < 0xC0) return kEdges[k % 16];
    return std::bit_cast<double>(in.u64());
}

std::int64_t edgeInt(Source& in) {
    static const std::int64_t kEdges[] = {0,
                                          1,
                                          -1,
                                          32767,
                                          -32767,
                                          -32768,
                                          32768,
                                          2147483647,
                                          -2147483647,
                                          -2147483647 - 1,
                                          2147483648,
                                          std::numeric_limits<std::int64_t>::min(),
                                          std::numeric_limits<std::int64_t>::max(),
                                          736330,
                                          86399999,
                                          42};
    const std::uint8_t k = in.u8();
    if (k < 0x80) return kEdges[k % 16];
    if (k < 0xC0) return static_cast<std::int16_t>(in.u16());
    return static_cast<std::int32_t>(in.u32());
}

std::string bcdText(Source& in) {
    const std::uint8_t shape = in.u8();
    std::string s;
    if (shape & 1) s += (shape & 2) ? "-" : "+";
    const int intDigits = in.u8() % 34;
    for (int i = 0; i < intDigits; ++i) s += static_cast<char>('0' + in.u8() % 10);
    if (shape & 4) {
        s += '.';
        const int frac = in.u8() % 6;
        for (int i = 0; i < frac; ++i) s += static_cast<char>('0' + in.u8() % 10);
    }
    if ((shape & 0xF8) == 0xF8) s += 'e';  // not a decimal number
    return s;
}

// A value for field `f`: blank, a value of the field's kind, an edge case, or a value of some
// other kind.
Value makeValue(int f, FieldType type, Source& in) {
    const std::uint8_t sel = in.u8();
    if (sel < 0x18) return Value();
    if (sel >= 0xF4) {
        // Some other kind.
        switch (sel % 4) {
            case 0:
                return Value(text(in, 3));
            case 1:
                return Value(edgeInt(in));
            case 2:
                return Value(edgeDouble(in));
            default:
                return Value(true);
        }
    }
    (void)f;
    switch (type) {
        case FieldType::Alpha:
            return Value(text(in, sel < 0x80 ? 6 : 14));
        case FieldType::Memo: {
            const std::uint8_t size = in.u8();
            if (size < 0xC0) return Value(text(in, size % 24));
            // Long memos: a block of their own above 2048 bytes.
            std::string s = text(in, 4);
            const std::size_t n = 6 + (in.u16() % 5000);
            while (s.size() < n) s += static_cast<char>('A' + s.size() % 26);
            return Value(s);
        }
        case FieldType::Number:
        case FieldType::Money:
            if (sel < 0x30) return Value(edgeInt(in));
            return Value(edgeDouble(in));
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc:
            if (sel < 0x30) return Value(std::trunc(edgeDouble(in)));
            return Value(edgeInt(in));
        case FieldType::Date:
            return Value(paradox::Date{static_cast<std::int32_t>(edgeInt(in))});
        case FieldType::Time:
            return Value(paradox::Time{static_cast<std::int32_t>(edgeInt(in))});
        case FieldType::Timestamp:
            return Value(paradox::Timestamp{edgeDouble(in)});
        case FieldType::Logical:
            return Value(static_cast<bool>(sel & 1));
        case FieldType::Bcd:
            if (sel < 0x30) return Value(edgeInt(in));
            return Value(paradox::Bcd{bcdText(in)});
        case FieldType::Bytes: {
            paradox::Bytes b(in.u8() % 5);
            for (auto& c : b) c = in.u8() % 3 == 0 ? 0 : in.u8();
            return Value(b);
        }
        default:
            return Value();
    }
}

// A value the field can hold (bulk appends: most of their records must be stored for the
// tables to grow). Alpha text stays short enough and in the code page.
Value tameValue(FieldType type, int width, Source& in) {
    const std::uint8_t sel = in.u8();
    if (sel < 0x20) return Value();
    auto word = [&](int maxLen) {
        static const char* const kSafe[] = {"a", "Z", "0", "9", " ", "x",
                                            "ä", "Ö", "ß", "é", "'", "-"};
        std::string s;
        const int n = 1 + in.u8() % maxLen;
        for (int i = 0; i < n; ++i) s += kSafe[in.u8() % 12];
        return s;
    };
    switch (type) {
        case FieldType::Alpha:
            return Value(word(width));
        case FieldType::Memo: {
            std::string s = word(8);
            const std::size_t n = sel < 0x28 ? 2040 + in.u16() % 512 : in.u8() % 120;
            while (s.size() < n) s += static_cast<char>('a' + s.size() % 26);
            return Value(s);
        }
        case FieldType::Number:
        case FieldType::Money:
            return Value(static_cast<double>(static_cast<std::int32_t>(in.u32())) / 64);
        case FieldType::Short:
            return Value(std::int64_t{static_cast<std::int16_t>(in.u16() | 1)});
        case FieldType::Long:
        case FieldType::AutoInc:
            return Value(std::int64_t{static_cast<std::int32_t>(in.u32() | 1)});
        case FieldType::Date:
            return Value(paradox::Date{static_cast<std::int32_t>(in.u32() % 800000)});
        case FieldType::Time:
            return Value(paradox::Time{static_cast<std::int32_t>(in.u32() % 86400000)});
        case FieldType::Timestamp:
            return Value(paradox::Timestamp{static_cast<double>(in.u64() >> 18)});
        case FieldType::Logical:
            return Value(static_cast<bool>(sel & 1));
        case FieldType::Bcd:
            return Value(
                paradox::Bcd{std::to_string(in.u32()) + "." + std::to_string(in.u8() % 100)});
        case FieldType::Bytes:
            return Value(paradox::Bytes{in.u8(), in.u8(), in.u8()});
        default:
            return Value();
    }
}

// ------------------------------------------------------------------ what the table must store

// The exact decimal text a BCD field with `decimals` holds for `text`; nullopt when the text is
// not a decimal number that fits.
std::optional<std::string> canonicalBcd(const std::string& text, int decimals) {
    std::string s = text;
    bool negative = false;
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.erase(0, 1);
    }
    const auto dot = s.find('.');
    std::string ip = dot == std::string::npos ? s : s.substr(0, dot);
    std::string fp = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (ip.empty() && fp.empty()) return std::nullopt;
    for (char c : ip + fp)
        if (c < '0' || c > '9') return std::nullopt;
    ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size()));
    while (!fp.empty() && fp.back() == '0') fp.pop_back();
    if (static_cast<int>(fp.size()) > decimals) return std::nullopt;
    if (static_cast<int>(ip.size()) > 32 - decimals) return std::nullopt;
    std::string out = ip.empty() ? "0" : ip;
    if (!fp.empty()) out += "." + fp;
    if (negative && out != "0") out = "-" + out;
    return out;
}

// What reading the field gives after storing `v`; nullopt when the engine must refuse it.
// Rules: the value must be of the field's kind (integers also for numbers, money and BCD;
// integral floating values also for integer fields), must fit the field, and must read back
// as itself. Blank reads back as blank; so do an empty text, empty memo and all-zero bytes.
std::optional<Value> stored(const paradox::FieldDef& f, const Value& v, const CodePage& cp) {
    if (v.isNull()) return v;
    auto integer = [&]() -> std::optional<std::int64_t> {
        if (v.is<std::int64_t>()) return v.as<std::int64_t>();
        if (v.is<double>()) {
            const double d = v.as<double>();
            if (std::nearbyint(d) == d && std::fabs(d) < 9.2e18)
                return static_cast<std::int64_t>(d);
        }
        return std::nullopt;
    };
    switch (f.type) {
        case FieldType::Alpha: {
            if (!v.is<std::string>()) return std::nullopt;
            const std::string& s = v.as<std::string>();
            if (s.find('\0') != std::string::npos) return std::nullopt;  // cannot be stored
            auto bytes = cp.encode(s);
            if (!bytes.isOk() || bytes.value().size() > static_cast<std::size_t>(f.size))
                return std::nullopt;
            return s.empty() ? Value() : v;
        }
        case FieldType::Memo: {
            if (!v.is<std::string>()) return std::nullopt;
            if (!cp.encode(v.as<std::string>()).isOk()) return std::nullopt;
            return v.as<std::string>().empty() ? Value() : v;
        }
        case FieldType::Short:
        case FieldType::Long:
        case FieldType::AutoInc: {
            const auto n = integer();
            const std::int64_t limit = f.type == FieldType::Short ? 32767 : 2147483647;
            if (!n || *n < -limit || *n > limit) return std::nullopt;
            return Value(*n);
        }
        case FieldType::Number:
        case FieldType::Money: {
            double d = 0;
            if (v.is<double>())
                d = v.as<double>();
            else if (v.is<std::int64_t>())
                d = static_cast<double>(v.as<std::int64_t>());
            else
                return std::nullopt;
            if (!std::isfinite(d)) return std::nullopt;
            return Value(d == 0 ? 0.0 : d);
        }
        case FieldType::Timestamp: {
            if (!v.is<paradox::Timestamp>()) return std::nullopt;
            const double d = v.as<paradox::Timestamp>().ms;
            if (!std::isfinite(d)) return std::nullopt;
            return Value(paradox::Timestamp{d == 0 ? 0.0 : d});
        }
        case FieldType::Date:
            if (!v.is<paradox::Date>()) return std::nullopt;
            if (v.as<paradox::Date>().day == std::numeric_limits<std::int32_t>::min())
                return std::nullopt;  // the one day number whose bytes are blank's
            return v;
        case FieldType::Time:
            if (!v.is<paradox::Time>()) return std::nullopt;
            if (v.as<paradox::Time>().ms == std::numeric_limits<std::int32_t>::min())
                return std::nullopt;
            return v;
        case FieldType::Logical:
            if (!v.is<bool>()) return std::nullopt;
            return v;
        case FieldType::Bcd: {
            std::string t;
            if (v.is<paradox::Bcd>())
                t = v.as<paradox::Bcd>().text;
            else if (v.is<std::int64_t>())
                t = std::to_string(v.as<std::int64_t>());
            else
                return std::nullopt;
            auto c = canonicalBcd(t, f.sizeByte);
            if (!c) return std::nullopt;
            return Value(paradox::Bcd{*c});
        }
        case FieldType::Bytes: {
            if (!v.is<paradox::Bytes>()) return std::nullopt;
            paradox::Bytes b = v.as<paradox::Bytes>();
            if (b.size() > static_cast<std::size_t>(f.size)) return std::nullopt;
            b.resize(static_cast<std::size_t>(f.size), 0);
            if (std::all_of(b.begin(), b.end(), [](auto c) { return c == 0; })) return Value();
            return Value(b);
        }
        default:
            return std::nullopt;
    }
}

// ------------------------------------------------------------------ the model

using Record = std::vector<Value>;

class Model {
  public:
    Model(const Setup& setup, std::vector<paradox::FieldDef> fields, const CodePage& cp,
          std::uint32_t autoInc)
        : setup_(setup), fields_(std::move(fields)), cp_(cp), autoInc_(autoInc) {}

    std::size_t size() const { return records_.size(); }
    const std::vector<Record>& records() const { return records_; }
    std::uint32_t autoInc() const { return autoInc_; }

    // The record an append of `values` stores; nullopt when it must be refused. `autoInc`
    // is the counter afterwards.
    std::optional<Record> append(const std::vector<Value>& values, std::uint32_t& autoInc) const {
        Record rec;
        autoInc = autoInc_;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            const Value v = i < values.size() ? values[i] : Value();
            auto s = stored(fields_[i], v, cp_);
            if (!s) return std::nullopt;
            rec.push_back(*s);
        }
        const auto& ai = rec[kAuto];
        if (ai.isNull()) {
            const std::uint64_t next = std::uint64_t{autoInc} + 1;
            if (next > 2147483647) return std::nullopt;
            autoInc = static_cast<std::uint32_t>(next);
            rec[kAuto] = Value(static_cast<std::int64_t>(next));
        } else if (ai.as<std::int64_t>() > autoInc) {
            autoInc = static_cast<std::uint32_t>(ai.as<std::int64_t>());
        }
        if (setup_.keyed && hasKey(rec[kKey])) return std::nullopt;  // key violation
        return rec;
    }

    // The record after an edit; nullopt when it must be refused.
    std::optional<Record> update(std::size_t row, const std::map<int, Value>& changes) const {
        if (row >= records_.size()) return std::nullopt;
        Record rec = records_[row];
        for (const auto& [f, v] : changes) {
            auto s = stored(fields_[static_cast<std::size_t>(f)], v, cp_);
            if (!s) return std::nullopt;
            rec[static_cast<std::size_t>(f)] = *s;
        }
        if (setup_.keyed && !(rec[kKey] == records_[row][kKey])) return std::nullopt;
        return rec;
    }

    // Inserts in the table's order; returns the row.
    std::size_t insert(Record rec, std::uint32_t autoInc) {
        autoInc_ = autoInc;
        std::size_t at = records_.size();
        if (setup_.keyed && orderKnown()) {
            at = 0;
            while (at < records_.size() && keyLess(records_[at][kKey], rec[kKey])) ++at;
        }
        keys_.insert(keyText(rec[kKey]));
        records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), std::move(rec));
        return at;
    }
    void replace(std::size_t row, Record rec) { records_[row] = std::move(rec); }

    // Under the international driver the model does not know the engine's order of Alpha
    // keys: rows are then matched by key.
    bool orderKnown() const { return setup_.key != Setup::Key::AlphaIntl; }

    bool hasKey(const Value& key) const { return keys_.count(keyText(key)) != 0; }
    // Model rows in the table's row order (matched by key when the order is unknown).
    std::vector<std::size_t> rowsLike(const paradox::Table& t) const {
        std::vector<std::size_t> rows(records_.size());
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
        if (orderKnown() || !setup_.keyed) return rows;
        std::map<std::string, std::size_t> byKey;
        for (std::size_t i = 0; i < records_.size(); ++i) byKey[keyText(records_[i][kKey])] = i;
        for (std::size_t r = 0; r < t.recordCount() && r < rows.size(); ++r) {
            auto key = t.value(r, kKey);
            auto it = key.isOk() ? byKey.find(keyText(key.value())) : byKey.end();
            rows[r] = it == byKey.end() ? records_.size() : it->second;
        }
        return rows;
    }

  private:
    static std::string keyText(const Value& v) {
        if (v.isNull()) return "";
        if (v.is<std::int64_t>()) return "i" + std::to_string(v.as<std::int64_t>());
        if (v.is<std::string>()) return "s" + v.as<std::string>();
        return "?";
    }
    bool keyLess(const Value& a, const Value& b) const {
        if (a.isNull() || b.isNull()) return a.isNull() && !b.isNull();
        if (a.is<std::int64_t>()) return a.as<std::int64_t>() < b.as<std::int64_t>();
        return cp_.encode(a.as<std::string>()).value() < cp_.encode(b.as<std::string>()).value();
    }

    Setup setup_;
    std::vector<paradox::FieldDef> fields_;
    const CodePage& cp_;
    std::uint32_t autoInc_;
    std::vector<Record> records_;
    std::set<std::string> keys_;
};

// ------------------------------------------------------------------ comparing

void expectRecord(const paradox::Table& t, std::size_t row, const Record& expected,
                  const std::string& when) {
    auto got = t.record(row);
    if (!got.isOk())
        fail(when + ": record " + std::to_string(row + 1) + ": " + got.status().message());
    for (std::size_t f = 0; f < expected.size(); ++f)
        if (!(got.value()[f] == expected[f]))
            fail(when + ": record " + std::to_string(row + 1) + " field " + t.fields()[f].name +
                 " reads " + show(got.value()[f]) + ", the model has " + show(expected[f]));
}

// After a refusal: the count and every eighth row (a reopening and the end compare every
// record).
void expectEqual(const paradox::Table& t, const Model& m, const std::string& when, bool sample);

void expectEqual(const paradox::Table& t, const Model& m, const std::string& when) {
    expectEqual(t, m, when, false);
}

void expectEqual(const paradox::Table& t, const Model& m, const std::string& when, bool sample) {
    if (t.recordCount() != m.size())
        fail(when + ": the table has " + std::to_string(t.recordCount()) + " records, the model " +
             std::to_string(m.size()));
    const auto rows = m.rowsLike(t);
    std::vector<bool> seen(m.size(), false);
    const std::size_t stride = sample && m.size() > 16 ? m.size() / 8 : 1;
    for (std::size_t r = 0; r < t.recordCount(); r += stride) {
        if (rows[r] >= m.size() || seen[rows[r]])
            fail(when + ": record " + std::to_string(r + 1) + " has a key the model lacks");
        seen[rows[r]] = true;
        expectRecord(t, r, m.records()[rows[r]], when);
    }
}

// ------------------------------------------------------------------ the run

struct Run {
    Setup setup;
    platform::MemoryFileSystem fs;
    // The table writes through this one; only a power cut arms it.
    platform::FaultFileSystem cuts{fs, -1};
    std::unique_ptr<paradox::Table> table;
    std::unique_ptr<Model> model;
    std::shared_ptr<const CodePage> cp;
    bool combining = false;
    int op = 0;

    std::string where() const { return "operation " + std::to_string(op); }

    void open() {
        paradox::OpenOptions o;
        o.password = setup.password();
        auto t = paradox::Table::open(cuts, kPath, o);
        if (!t.isOk()) fail(where() + ": reopening: " + t.status().message());
        table = std::move(t).value();
        if (combining) {
            Status s = table->combineWrites(true);
            if (!s.isOk()) fail(where() + ": combineWrites: " + s.message());
        }
    }

    // `verify`: read the new record back at once (bulk appends check all but their last
    // record at the next comparison of the whole table).
    void append(const std::vector<Value>& values, bool verify = true) {
        std::uint32_t autoInc = 0;
        const auto expected = model->append(values, autoInc);
        auto row = table->append(values);
        if (trace()) {
            std::string v;
            for (const auto& x : values) v += " " + show(x);
            std::fprintf(stderr, "%s: append%s -> %s\n", where().c_str(), escaped(v).c_str(),
                         row.isOk() ? ("row " + std::to_string(row.value() + 1)).c_str()
                                    : escaped(row.status().message()).c_str());
        }
        if (!expected) {
            if (row.isOk()) {
                std::string v;
                for (const auto& x : values) v += " " + show(x);
                fail(where() + ": append of a record the model refuses was accepted:" + v);
            }
            expectEqual(*table, *model, where() + " (refused append)", true);
            return;
        }
        if (!row.isOk()) {
            std::string v;
            for (const auto& x : values) v += " " + show(x);
            fail(where() + ": append refused: " + row.status().message() + ";" + v);
        }
        const std::size_t at = model->insert(*expected, autoInc);
        if (model->orderKnown() && row.value() != at)
            fail(where() + ": append returned row " + std::to_string(row.value() + 1) +
                 ", the model has it at " + std::to_string(at + 1));
        if (verify) expectRecord(*table, row.value(), *expected, where() + " (appended)");
    }

    void update(std::size_t row, const std::map<int, Value>& changes) {
        // The model row of table row `row`.
        std::optional<std::size_t> mrow;
        if (row < table->recordCount()) {
            const auto rows = model->rowsLike(*table);
            mrow = rows[row];
        }
        const auto expected = mrow ? model->update(*mrow, changes) : std::nullopt;
        Status s = table->update(row, changes);
        std::string desc;
        for (const auto& [f, v] : changes) desc += " " + std::to_string(f) + "=" + show(v);
        if (trace())
            std::fprintf(stderr, "%s: edit row %zu%s -> %s\n", where().c_str(), row + 1,
                         escaped(desc).c_str(), s.isOk() ? "ok" : escaped(s.message()).c_str());
        if (!expected) {
            if (s.isOk()) fail(where() + ": an edit the model refuses was accepted:" + desc);
            expectEqual(*table, *model, where() + " (refused edit)", true);
            if (mrow)
                expectRecord(*table, row, model->records()[*mrow], where() + " (refused edit)");
            return;
        }
        if (!s.isOk()) fail(where() + ": edit refused: " + s.message() + ";" + desc);
        model->replace(*mrow, *expected);
        expectRecord(*table, row, *expected, where() + " (edited)");
    }

    std::vector<Value> record(Source& in, std::size_t count) {
        std::vector<Value> values;
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(makeValue(static_cast<int>(i), table->fields()[i].type, in));
        return values;
    }
};

Value keyFor(const Setup& s, std::int64_t n) {
    if (s.key == Setup::Key::Long) return Value(n);
    // Six characters at most; a mix of cases and umlauts for the international driver.
    static const char* const kFirst[] = {"a", "B", "ä", "Ä", "s", "ß"};
    const std::uint64_t u = static_cast<std::uint64_t>(n);
    return Value(std::string(kFirst[u % 6]) + std::to_string((u / 6) % 10000));
}

// A record as text, every field whole, for comparing records without an order on values.
std::string recordText(const Record& rec) {
    std::string text;
    for (const auto& v : rec) {
        if (v.is<std::string>())
            text += std::to_string(v.as<std::string>().size()) + ":" + v.as<std::string>();
        else
            text += show(v);
        text += '\x1F';
    }
    return text;
}

// The power cut (see the top of the file). Ends the run.
void powerCut(Run& run, Source& in) {
    const long after = in.u8() % 48;  // writes that still reach the disk
    const int operations = 1 + in.u8() % 24;
    Source gen(in.u64());
    const std::string where =
        run.where() + " (power cut after " + std::to_string(after) + " writes)";
    const bool keyed = run.setup.keyed;
    // The states each record may be found in, the last one last: by key in a keyed table; by
    // row in a table without a key, where records keep their rows and appends come at the end.
    std::map<std::string, std::vector<std::string>> byKey;
    std::set<std::string> before;  // keys that must still be there
    std::vector<std::vector<std::string>> byRow;
    const std::size_t rowsBefore = run.model->size();
    for (const auto& rec : run.model->records()) {
        if (keyed) {
            byKey[recordText({rec[kKey]})].push_back(recordText(rec));
            before.insert(recordText({rec[kKey]}));
        } else {
            byRow.push_back({recordText(rec)});
        }
    }
    auto noteVersion = [&](const Record& rec, std::size_t modelRow) {
        if (keyed)
            byKey[recordText({rec[kKey]})].push_back(recordText(rec));
        else if (modelRow < byRow.size())
            byRow[modelRow].push_back(recordText(rec));
        else
            byRow.push_back({recordText(rec)});
    };
    // What waits is written first: the batch starts from a state that is on the disk.
    if (Status s = run.table->flush(); !s.isOk()) fail(where + ": flush: " + s.message());
    run.cuts.failAfter(after, platform::FaultFileSystem::Fault::Stop);
    // A failure is the cut's, or a fault of its own.
    auto refused = [&](const std::string& what, const std::string& message) {
        if (trace())
            std::fprintf(stderr, "%s: %s -> %s\n", where.c_str(), what.c_str(),
                         escaped(message).c_str());
        if (!run.cuts.tripped()) fail(where + ": " + what + " failed before the cut: " + message);
    };
    bool died = false;
    for (int i = 0; i < operations && !died; ++i) {
        const std::size_t rows = run.table->recordCount();
        if (rows == 0 || gen.u8() & 1) {
            std::vector<Value> values;
            for (const auto& f : run.table->fields())
                values.push_back(tameValue(f.type, f.size, gen));
            values[kKey] = keyFor(run.setup, 40000 + gen.u16());
            std::uint32_t autoInc = 0;
            const auto expected = run.model->append(values, autoInc);
            if (!expected) continue;
            noteVersion(*expected, run.model->size());
            auto row = run.table->append(values);
            if (!row.isOk()) {
                refused("append", row.status().message());
                died = true;
                break;
            }
            run.model->insert(*expected, autoInc);
            continue;
        }
        const std::size_t row = gen.u16() % rows;
        const std::size_t mrow = run.model->rowsLike(*run.table)[row];
        if (mrow >= run.model->size()) fail(where + ": a row the model lacks");
        std::map<int, Value> changes;
        for (int n = 1 + gen.u8() % 2; n > 0; --n) {
            const int f = gen.u8() % kFieldCount;
            if (f == kKey) continue;
            const auto& def = run.table->fields()[static_cast<std::size_t>(f)];
            changes[f] = tameValue(def.type, def.size, gen);
        }
        if (changes.empty()) continue;
        const auto expected = run.model->update(mrow, changes);
        if (!expected) continue;
        noteVersion(*expected, mrow);
        Status s = run.table->update(row, changes);
        if (!s.isOk()) {
            refused("edit of row " + std::to_string(row + 1), s.message());
            died = true;
            break;
        }
        run.model->replace(mrow, *expected);
    }
    if (!died) {
        if (Status s = run.table->flush(); !s.isOk()) refused("flush", s.message());
    }
    run.table.reset();  // what it still writes fails once the cut is reached
    // Without a cut, every operation must have reached the disk.
    const bool cut = run.cuts.tripped();
    run.cuts.disarm();

    paradox::OpenOptions o;
    o.password = run.setup.password();
    // What the disk holds, as texts; `what` names the moment.
    auto readDisk = [&](const std::string& what) {
        auto t = paradox::Table::open(run.fs, kPath, o);
        if (!t.isOk())
            fail(where + ", " + what + ": the table does not open: " + t.status().message());
        std::vector<Record> records;
        for (std::size_t r = 0; r < t.value()->recordCount(); ++r) {
            auto rec = t.value()->record(r);
            if (!rec.isOk())
                fail(where + ", " + what + ": record " + std::to_string(r + 1) + ": " +
                     rec.status().message());
            records.push_back(std::move(rec).value());
        }
        return records;
    };
    auto oneOf = [](const std::string& text, const std::vector<std::string>& versions,
                    bool lastOnly) {
        if (lastOnly) return !versions.empty() && versions.back() == text;
        return std::find(versions.begin(), versions.end(), text) != versions.end();
    };
    const auto found = readDisk("reopened");
    std::vector<std::string> texts;
    if (keyed) {
        std::set<std::string> seen;
        for (std::size_t r = 0; r < found.size(); ++r) {
            const std::string key = recordText({found[r][kKey]});
            texts.push_back(recordText(found[r]));
            if (!seen.insert(key).second)
                fail(where + ": record " + std::to_string(r + 1) + " repeats a key");
            auto versions = byKey.find(key);
            if (versions == byKey.end() || !oneOf(texts.back(), versions->second, !cut))
                fail(where + ": record " + std::to_string(r + 1) +
                     " is none the batch left: " + escaped(texts.back()));
        }
        for (const auto& [key, versions] : byKey)
            if ((before.count(key) || !cut) && !seen.count(key))
                fail(where + ": the record with the key " + escaped(key) + " is gone");
    } else {
        if (found.size() < rowsBefore || found.size() > byRow.size() ||
            (!cut && found.size() != byRow.size()))
            fail(where + ": the table holds " + std::to_string(found.size()) + " records; " +
                 std::to_string(rowsBefore) + " before the batch, " + std::to_string(byRow.size()) +
                 " after it");
        for (std::size_t r = 0; r < found.size(); ++r) {
            texts.push_back(recordText(found[r]));
            if (!oneOf(texts.back(), byRow[r], !cut))
                fail(where + ": record " + std::to_string(r + 1) +
                     " is none the batch left: " + escaped(texts.back()));
        }
    }

    auto repaired = paradox::repairTable(run.fs, kPath, o);
    if (!repaired.isOk()) fail(where + ": the repair failed: " + repaired.status().message());
    if (!repaired.value().unmendable.empty())
        fail(where + ": the repair leaves alone: " + repaired.value().unmendable.front());
    const auto problems = paradox::checkTable(run.fs, kPath, o);
    if (!problems.empty()) fail(where + ": after the repair: " + problems.front());
    std::vector<std::string> mended;
    for (const auto& rec : readDisk("repaired")) mended.push_back(recordText(rec));
    std::sort(mended.begin(), mended.end());
    std::sort(texts.begin(), texts.end());
    if (mended != texts) fail(where + ": the repair changed the records");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    Source in(data, size);
    Run run;
    Setup& s = run.setup;
    const std::uint8_t b0 = in.u8(), b1 = in.u8();
    s.keyed = b0 & 1;
    s.encrypted = b0 & 2;
    s.blockSizeKiB = (b0 >> 2) % 4 == 3 ? 4 : ((b0 >> 2) % 4 == 2 ? 2 : 1);
    s.combine = b0 & 0x10;
    s.compositeIndex = b0 & 0x20;
    s.key = (b0 >> 6) == 1   ? Setup::Key::AlphaBinary
            : (b0 >> 6) == 2 ? Setup::Key::AlphaIntl
                             : Setup::Key::Long;
    s.level = b1 % 3 == 0 ? 7 : (b1 % 3 == 1 ? 5 : 4);
    s.codePage = (b1 >> 2) % 3 == 0 ? 1252 : ((b1 >> 2) % 3 == 1 ? 850 : 437);

    paradox::CreateOptions o;
    o.level = s.level;
    o.blockSizeKiB = s.blockSizeKiB;
    o.codePage = s.codePage;
    o.password = s.password();
    if (s.key == Setup::Key::AlphaBinary) {
        o.sortName = "ascii";
        o.sortCode = 0;
    } else if (s.codePage != 1252) {
        o.sortName = "intl850";
        o.sortCode = 0x4C;
    }
    if (s.keyed) {
        o.keyFields = 1;
        o.secondary.push_back({{kName}, "", false});
        if (s.compositeIndex) o.secondary.push_back({{kName, kDate}, "NameDatum", true});
    }
    (void)run.fs.createDirectories("/m");
    Status created = paradox::createTable(run.fs, kPath, fieldSpecs(s), o);
    if (!created.isOk()) fail("createTable: " + created.message());
    run.combining = s.combine;
    run.open();
    run.cp = [&] {
        auto cp = CodePage::open(CodePage::nameForNumber(s.codePage));
        if (!cp.isOk()) fail(cp.status().message());
        return std::move(cp).value();
    }();
    run.model =
        std::make_unique<Model>(s, run.table->fields(), *run.cp, run.table->header().autoInc);

    std::int64_t nextKey = 1;
    while (!in.done() && run.op < kMaxOps && run.model->size() < kMaxRecords) {
        ++run.op;
        const std::uint8_t op = in.u8();
        switch (op % 8) {
            case 0:
            case 1: {  // one record, every field from the input, sometimes fewer fields
                std::size_t count = kFieldCount;
                if (op >= 0xE0) count = op % kFieldCount;
                run.append(run.record(in, count));
                break;
            }
            case 2:
            case 3: {  // edit one to three fields of a row (the key too, or a row past the end)
                const std::size_t rows = run.table->recordCount();
                const std::size_t row = in.u16() % (rows + 1);
                std::map<int, Value> changes;
                const int n = 1 + in.u8() % 3;
                for (int i = 0; i < n; ++i) {
                    const int f = in.u8() % kFieldCount;
                    changes[f] =
                        makeValue(f, run.table->fields()[static_cast<std::size_t>(f)].type, in);
                }
                run.update(row, changes);
                break;
            }
            case 4: {  // many records, keys in steps, other fields from a generator
                const int n = 1 + in.u8() % 64;
                const int step = static_cast<std::int8_t>(in.u8());
                if (in.u8() & 1) nextKey = static_cast<std::int16_t>(in.u16());
                Source gen(in.u64());
                for (int i = 0; i < n && run.model->size() < kMaxRecords; ++i) {
                    std::vector<Value> values;
                    for (const auto& f : run.table->fields())
                        values.push_back(tameValue(f.type, f.size, gen));
                    if (gen.u8() < 16) {  // now and then one field anything at all
                        const int f = gen.u8() % kFieldCount;
                        values[static_cast<std::size_t>(f)] = makeValue(
                            f, run.table->fields()[static_cast<std::size_t>(f)].type, gen);
                    }
                    values[kKey] = keyFor(s, nextKey);
                    nextKey += step;
                    run.append(values, i + 1 == n);
                }
                break;
            }
            case 5: {  // combine writes on or off, or flush
                const std::uint8_t what = in.u8() % 3;
                Status st;
                if (what == 2) {
                    st = run.table->flush();
                } else {
                    run.combining = what == 1;
                    st = run.table->combineWrites(run.combining);
                }
                if (!st.isOk()) fail(run.where() + ": combine/flush: " + st.message());
                break;
            }
            case 6: {              // close (the destructor flushes what waits) and open again
                if (op == 0xFE) {  // or: a power cut, which ends the run
                    powerCut(run, in);
                    return 0;
                }
                run.table.reset();
                run.open();
                expectEqual(*run.table, *run.model, run.where() + " (reopened)");
                break;
            }
            default: {  // edit a row's name, memo or key-side fields with generated values
                const std::size_t rows = run.table->recordCount();
                if (rows == 0) break;
                const std::size_t row = in.u16() % rows;
                Source gen(in.u64());
                std::map<int, Value> changes;
                changes[kName] = makeValue(kName, FieldType::Alpha, gen);
                changes[kMemo] = makeValue(kMemo, FieldType::Memo, gen);
                if (gen.u8() & 1) changes[kDate] = makeValue(kDate, FieldType::Date, gen);
                run.update(row, changes);
                break;
            }
        }
    }

    Status flushed = run.table->flush();
    if (!flushed.isOk()) fail("final flush: " + flushed.message());
    expectEqual(*run.table, *run.model, "at the end");
    run.table.reset();

    paradox::OpenOptions opts;
    opts.password = s.password();
    const auto problems = paradox::checkTable(run.fs, kPath, opts);
    if (!problems.empty()) {
        std::string all;
        for (const auto& p : problems) all += "\n  " + p;
        fail("checkTable after " + std::to_string(run.op) + " operations:" + all);
    }
    run.combining = false;
    run.open();
    expectEqual(*run.table, *run.model, "reopened at the end");
    if (s.keyed) {
        for (const auto& rec : run.model->records()) {
            auto found = run.table->findByKey({rec[kKey]});
            if (!found.isOk() || !found.value()) fail("findByKey does not find " + show(rec[kKey]));
            expectRecord(*run.table, *found.value(), rec, "found by key");
        }
    }
    return 0;
}
