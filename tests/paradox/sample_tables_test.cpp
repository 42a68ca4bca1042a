// Every real sample table reads with the values of its reference dump (made by pxlib).
// Values are compared as values: text exactly, numbers numerically, blobs by type, size and
// CRC-32. Where pxlib and the bytes disagree the test follows the bytes (see the cases below).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "paradox/table.h"
#include "paradox/value_text.h"
#include "support/csv.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

namespace fs = std::filesystem;

// One test case. A dump named <table>.<enc>.pxdump.txt, where <enc> is cpNNN or hp-roman8,
// describes <table> read with that code page forced. A plain <table>.pxdump.txt leaves codePage
// empty.
struct DumpCase {
    std::string dump;      // path of the .pxdump.txt
    std::string table;     // path of the table
    std::string codePage;  // iconv override, empty: header's
};

// Walks the samples folder recursively for dump files. It returns no cases when the folder is
// missing, so the parameterized suite is allowed to stay uninstantiated and TheSampleFolderIsThere
// reports the gap.
std::vector<DumpCase> allDumps() {
    std::vector<DumpCase> cases;
    std::error_code ec;
    if (!fs::is_directory(test::samplesDir(), ec)) return cases;  // skipped, said below
    for (const auto& e : fs::recursive_directory_iterator(test::samplesDir())) {
        const std::string p = e.path().string();
        // ".pxdump.txt" is 11 characters, and the size check demands at least one character before
        // it.
        if (p.size() < 12 || p.substr(p.size() - 11) != ".pxdump.txt") continue;
        std::string base = p.substr(0, p.size() - 11);
        DumpCase c{p, base, ""};
        // For example, "t/A.db.cp850" gives table "t/A.db" with "CP850", and "t/R.DB.hp-roman8"
        // gives "t/R.DB" with "HP-ROMAN8". Any other base keeps the whole path as the table.
        static const std::regex alt(R"(^(.*\.(db|DB))\.(cp\d+|hp-roman8)$)");
        std::smatch m;
        if (std::regex_match(base, m, alt)) {
            c.table = m[1];
            const std::string enc = m[3];
            c.codePage = enc == "hp-roman8" ? "HP-ROMAN8" : "CP" + enc.substr(2);
        }
        cases.push_back(c);
    }
    // Sorting by dump path keeps case order, and so test order, independent of directory iteration
    // order.
    std::sort(cases.begin(), cases.end(), [](auto& a, auto& b) { return a.dump < b.dump; });
    return cases;
}

// Bitwise reflected CRC-32 (polynomial 0xEDB88320, start and final XOR all ones), matching the
// dump's "crc32=%08X" field. The mask 0u - (c & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is XORed in without a branch.
std::uint32_t crc32(const Bytes& b) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (auto byte : b) {
        c ^= byte;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Parses the longest prefix made of digits, sign, point and exponent characters. For example,
// "12.5:;" is read as 12.5. It returns false on an empty prefix or when std::stod throws.
bool parseNumber(const std::string& s, double& out) {
    // pxlib prints BCD noise nibbles as ":;<=>?" after the significant digits: cut there.
    std::size_t end = 0;
    while (end < s.size() && std::string("0123456789.-+eE").find(s[end]) != std::string::npos)
        ++end;
    if (end == 0) return false;
    try {
        out = std::stod(s.substr(0, end));
        return true;
    } catch (...) {
        return false;
    }
}

// pxlib numbers years before 1 historically (no year 0); ISO 8601 and this engine count
// astronomically, so pxlib's -002 is our -001.
std::string isoYears(const std::string& e) {
    // Only a three-digit negative year followed by a -MM-DD date is shifted. For example,
    // "-002-03-04" becomes "-001-03-04", and every other string is returned unchanged.
    static const std::regex negYear(R"(^-(\d{3})(-\d\d-\d\d.*)$)");
    std::smatch m;
    if (!std::regex_match(e, m, negYear)) return e;
    char buf[16];
    std::snprintf(buf, sizeof buf, "-%03d", std::stoi(m[1]) - 1);
    return buf + std::string(m[2]);
}

// Writes each NUL byte as the four visible characters \x00 and copies every other byte as it is.
std::string escapeNul(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\0' ? std::string("\\x00") : std::string(1, c);
    return out;
}

class SampleTables : public ::testing::TestWithParam<DumpCase> {};

TEST_P(SampleTables, ReadsTheValuesOfItsReferenceDump) {
    KELMORA_REQUIRE_SAMPLES();
    const DumpCase& c = GetParam();
    std::ifstream in(c.dump, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    // The CSV body starts on the line after "[records] CSV". It ends before the next blank line
    // followed by a section "[" or by "RESULT", and the +1 keeps the last row's newline.
    const auto start = text.find("\n[records] CSV");
    ASSERT_NE(start, std::string::npos) << c.dump;
    const auto bodyStart = text.find('\n', start + 1) + 1;
    auto bodyEnd = text.find("\n\n[", bodyStart);
    if (bodyEnd == std::string::npos) bodyEnd = text.find("\n\nRESULT", bodyStart);
    // rows[0] holds the field names, so a dump with a header and 40 rows must match a table of 40
    // records with as many fields as header columns.
    const auto rows = test::parseCsv(text.substr(bodyStart, bodyEnd - bodyStart + 1));
    ASSERT_FALSE(rows.empty());

    if (c.codePage.empty() && c.table.find("ROMAN8.db") != std::string::npos)
        GTEST_SKIP() << "pxlib decodes the BLROM800 table as CP437; this engine reads it as "
                        "HP Roman-8, which the corrected dump beside it confirms";
    OpenOptions options{"123", c.codePage};
    auto opened = Table::open(test::disk(), c.table, options);
    ASSERT_TRUE(opened.isOk()) << opened.status().message();
    const Table& t = *opened.value();
    ASSERT_EQ(rows.size() - 1, t.recordCount()) << c.table;
    ASSERT_EQ(rows[0].size(), t.fields().size());

    for (std::size_t r = 0; r < t.recordCount(); ++r) {
        const auto& expectedRow = rows[r + 1];
        ASSERT_EQ(expectedRow.size(), t.fields().size()) << "row " << r;
        for (std::size_t f = 0; f < t.fields().size(); ++f) {
            const std::string& e = expectedRow[f];
            const FieldDef& field = t.fields()[f];
            auto v = t.value(r, static_cast<int>(f));
            const std::string where =
                c.table + " row " + std::to_string(r + 1) + " field " + field.name;
            if (e.rfind("#ERR", 0) == 0) {
                // pxlib could not read it either (the .MB is missing upstream).
                EXPECT_FALSE(v.isOk()) << where;
                continue;
            }
            ASSERT_TRUE(v.isOk()) << where << ": " << v.status().message();
            const Value& value = v.value();
            // A blob cell holds " N bytes crc32=XXXXXXXX". The same text is rebuilt from the value
            // read and searched for inside the cell, so any prefix before it is ignored.
            if (e.rfind("[", 0) == 0 && e.find(" bytes crc32=") != std::string::npos) {
                ASSERT_TRUE(value.is<Bytes>()) << where;
                char expect[96];
                std::snprintf(expect, sizeof expect, " %zu bytes crc32=%08X",
                              value.as<Bytes>().size(), crc32(value.as<Bytes>()));
                EXPECT_NE(e.find(expect), std::string::npos)
                    << where << ": " << e << " vs" << expect;
                continue;
            }
            std::string actual = escapeNul(dumpText(field, value));
            // When the millisecond part is nonzero, ".mmm" is appended before comparing. For
            // example, ms ending in 1234567 adds ".567".
            if (value.is<Timestamp>()) {
                const auto ms = static_cast<long long>(value.as<Timestamp>().ms) % 1000;
                char frac[8];
                std::snprintf(frac, sizeof frac, ".%03lld", ms);
                if (ms) actual += frac;
            }
            // The tolerance is relative for large values and absolute 1e-9 below magnitude 1. For
            // example, expected 2500 allows a difference of 2.5e-6.
            if (value.is<double>() || value.is<Bcd>() || value.is<std::int64_t>()) {
                double a = 0, b = 0;
                ASSERT_TRUE(parseNumber(actual, a)) << where << ": " << actual;
                ASSERT_TRUE(parseNumber(e, b)) << where << ": " << e;
                EXPECT_NEAR(a, b, 1e-9 * std::max(1.0, std::fabs(b))) << where;
                continue;
            }
            if (const auto bad = e.find("#BADCHAR:"); bad != std::string::npos) {
                // Text that is not valid in the header's code page: the same up to the first
                // bad byte, which reads as U+FFFD.
                EXPECT_EQ(actual.substr(0, bad + 3), e.substr(0, bad) + "\xEF\xBF\xBD") << where;
                continue;
            }
            // Everything else must match exactly once pxlib's negative years are shifted.
            EXPECT_EQ(actual, isoYears(e)) << where;
        }
    }
}

TEST(SampleTablesPresent, TheSampleFolderIsThere) {
    KELMORA_REQUIRE_SAMPLES();
    // This catches a samples folder that exists but holds no dumps, which would otherwise run zero
    // cases silently.
    EXPECT_FALSE(allDumps().empty()) << "no reference dumps under " << test::samplesDir();
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SampleTables);
// Each test name is the dump path relative to the samples folder, without ".pxdump.txt", with
// every non-alphanumeric character turned into '_'. For example, "x/A.db.cp850.pxdump.txt" becomes
// "x_A_db_cp850".
INSTANTIATE_TEST_SUITE_P(Samples, SampleTables, ::testing::ValuesIn(allDumps()),
                         [](const ::testing::TestParamInfo<DumpCase>& param) {
                             std::string name = param.param.dump.substr(
                                 std::string(test::samplesDir()).size() + 1);
                             name = name.substr(0, name.size() - 11);
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
}  // namespace kelmora::paradox
