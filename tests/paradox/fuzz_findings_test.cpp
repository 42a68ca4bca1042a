// What the fuzz targets (fuzz/README.md) found, one test per finding, each reduced to the
// smallest table and value that show it. The inputs that found them are kept in fuzz/crashes/.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/cursor.h"
#include "data/filter.h"
#include "data/open_table.h"
#include "paradox/table.h"
#include "paradox/table_checker.h"
#include "paradox/table_creator.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

platform::FileSystem& disk() {
    return test::disk();
}

std::unique_ptr<Table> openTable(const std::string& path) {
    auto t = Table::open(disk(), path, OpenOptions{});
    EXPECT_TRUE(t.isOk()) << t.status().message();
    return t.isOk() ? std::move(t).value() : nullptr;
}

void expectSound(const std::string& path) {
    const auto problems = checkTable(disk(), path, OpenOptions{});
    EXPECT_TRUE(problems.empty()) << path << ": " << (problems.empty() ? "" : problems.front());
}

// An unkeyed table with one field of the given kind after a Long number.
std::string oneFieldTable(const test::TempDir& dir, FieldType type, int sizeByte = 0) {
    const std::string path = dir.file("WERT.DB");
    EXPECT_TRUE(createTable(disk(), path, {{"Nr", FieldType::Long, 0}, {"Wert", type, sizeByte}},
                            CreateOptions{})
                    .isOk());
    return path;
}

// A value the field cannot hold must be refused, naming the table, and change nothing.
void expectRefused(const std::string& path, const Value& v) {
    auto t = openTable(path);
    ASSERT_TRUE(t);
    const std::size_t before = t->recordCount();
    auto row = t->append({Value(1), v});
    ASSERT_FALSE(row.isOk()) << "accepted";
    EXPECT_EQ(row.status().code(), Status::Code::InvalidArgument) << row.status().message();
    EXPECT_NE(row.status().message().find("WERT.DB"), std::string::npos) << row.status().message();
    EXPECT_EQ(t->recordCount(), before);
    t.reset();
    t = openTable(path);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->recordCount(), before);
}

// append_edit: an empty byte string for a Bytes field was copied with memcpy from the null
// pointer an empty vector's data() gives (undefined behaviour, reported by the sanitizer build).
// It is a blank value.
TEST(FuzzFindings, EmptyBytesValueIsStoredAsBlank) {
    test::TempDir dir;
    const std::string path = oneFieldTable(dir, FieldType::Bytes, 3);
    {
        auto t = openTable(path);
        ASSERT_TRUE(t);
        auto row = t->append({Value(1), Value(Bytes{})});
        ASSERT_TRUE(row.isOk()) << row.status().message();
    }
    auto t = openTable(path);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->recordCount(), 1u);
    auto v = t->value(0, 1);
    ASSERT_TRUE(v.isOk()) << v.status().message();
    EXPECT_TRUE(v.value().isNull());
    expectSound(path);
}

// append_edit: a timestamp of NaN or infinity was stored (a Number field refuses them); the NaN
// whose bits are all set was stored as the all-zero bytes of blank and read back blank.
TEST(FuzzFindings, NonFiniteTimestampIsRefused) {
    test::TempDir dir;
    const std::string path = oneFieldTable(dir, FieldType::Timestamp);
    expectRefused(path, Value(Timestamp{std::bit_cast<double>(~std::uint64_t{0})}));
    expectRefused(path, Value(Timestamp{std::numeric_limits<double>::quiet_NaN()}));
    expectRefused(path, Value(Timestamp{std::numeric_limits<double>::infinity()}));
    expectRefused(path, Value(Timestamp{-std::numeric_limits<double>::infinity()}));
    auto t = openTable(path);
    ASSERT_TRUE(t);
    auto row = t->append({Value(1), Value(Timestamp{-86400000.0})});
    ASSERT_TRUE(row.isOk()) << row.status().message();
    EXPECT_EQ(t->value(row.value(), 1).value(), Value(Timestamp{-86400000.0}));
}

// append_edit: text with a NUL character was accepted for an Alpha field and read back cut
// off at the NUL ("a\0b" as "a", "\0b" as blank).
TEST(FuzzFindings, AlphaTextWithNulIsRefused) {
    test::TempDir dir;
    const std::string path = oneFieldTable(dir, FieldType::Alpha, 10);
    expectRefused(path, Value(std::string("a\0b", 3)));
    expectRefused(path, Value(std::string("\0b", 2)));
    expectRefused(path, Value(std::string(1, '\0')));
    // An edit is refused alike and leaves the record as it was.
    auto t = openTable(path);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->append({Value(1), Value("ab")}).isOk());
    EXPECT_FALSE(t->update(0, {{1, Value(std::string("x\0y", 3))}}).isOk());
    EXPECT_EQ(t->value(0, 1).value(), Value("ab"));
}

// append_edit: the lowest day number (and the lowest time) was accepted, but its bytes are
// those of blank, so it read back blank. Long fields refuse the same number already.
TEST(FuzzFindings, LowestDateAndTimeAreRefused) {
    test::TempDir dir;
    const std::string datePath = oneFieldTable(dir, FieldType::Date);
    expectRefused(datePath, Value(Date{std::numeric_limits<std::int32_t>::min()}));
    {
        auto t = openTable(datePath);
        ASSERT_TRUE(t);
        const Date lowest{std::numeric_limits<std::int32_t>::min() + 1};
        auto row = t->append({Value(1), Value(lowest)});
        ASSERT_TRUE(row.isOk()) << row.status().message();
        EXPECT_EQ(t->value(row.value(), 1).value(), Value(lowest));
    }
    test::TempDir timeDir;
    const std::string timePath = oneFieldTable(timeDir, FieldType::Time);
    expectRefused(timePath, Value(Time{std::numeric_limits<std::int32_t>::min()}));
}

// append_edit: an auto-increment value given as a whole floating number (7.0) was stored as 7,
// but the header counter did not follow it as it follows 7, so a later numbered record got a
// number that was taken already.
TEST(FuzzFindings, AutoIncrementGivenAsFloatingNumberRaisesTheCounter) {
    test::TempDir dir;
    const std::string path = dir.file("ZAEHLER.DB");
    ASSERT_TRUE(createTable(disk(), path,
                            {{"LfdNr", FieldType::AutoInc, 0}, {"Name", FieldType::Alpha, 10}},
                            CreateOptions{})
                    .isOk());
    {
        auto t = openTable(path);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append({Value(7.0), Value("sieben")}).isOk());
        ASSERT_TRUE(t->append({Value(), Value("danach")}).isOk());
    }
    auto t = openTable(path);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->recordCount(), 2u);
    EXPECT_EQ(t->value(0, 0).value(), Value(7));
    EXPECT_EQ(t->value(1, 0).value(), Value(8));
}

// append_edit: in a case-insensitive secondary index, the index records of two table records
// whose Alpha keys differ only in letter case ("Ä1", "ä1") compared equal. The engine inserted
// both, and then its own check found them out of order under either case variant: check
// reported the index, and the next write was refused.
TEST(FuzzFindings, CaseInsensitiveIndexHoldsKeysThatDifferOnlyInCase) {
    test::TempDir dir;
    const std::string path = dir.file("KUNDE.DB");
    CreateOptions o;
    o.keyFields = 1;
    o.blockSizeKiB = 1;
    o.codePage = 437;
    o.sortName = "intl850";
    o.sortCode = 0x4C;
    o.secondary = {{{1}, "", false}, {{1, 2}, "NameDatum", true}};
    ASSERT_TRUE(createTable(disk(), path,
                            {{"Kurz", FieldType::Alpha, 6},
                             {"Name", FieldType::Alpha, 12},
                             {"Datum", FieldType::Date, 0}},
                            o)
                    .isOk());
    {
        auto t = openTable(path);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->append({Value("Ä1"), Value(), Value()}).isOk());
        ASSERT_TRUE(t->append({Value("ä1"), Value(), Value()}).isOk());
        ASSERT_TRUE(t->append({Value("b2"), Value("Müller"), Value(Date{736330})}).isOk());
        ASSERT_TRUE(t->append({Value("B2"), Value("MÜLLER"), Value(Date{736330})}).isOk());
    }
    expectSound(path);
    // The table takes further writes.
    auto t = openTable(path);
    ASSERT_TRUE(t);
    auto row = t->append({Value("a1"), Value("Meier"), Value()});
    ASSERT_TRUE(row.isOk()) << row.status().message();
    ASSERT_TRUE(t->update(0, {{1, Value("müller")}}).isOk());
    t.reset();
    expectSound(path);
}

// ------------------------------------------------------------------ the filter language

// A table with a BCD, a time, a timestamp and a bytes field, and the rows a cursor with the
// filter shows (1-based), or the parse error.
class FilterFindings : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.file("FILTER.DB");
        ASSERT_TRUE(createTable(disk(), path_,
                                {{"Nr", FieldType::Long, 0},
                                 {"Dez", FieldType::Bcd, 2},
                                 {"Zeit", FieldType::Time, 0},
                                 {"Stempel", FieldType::Timestamp, 0},
                                 {"Roh", FieldType::Bytes, 3}},
                                CreateOptions{})
                        .isOk());
        auto t = openTable(path_);
        ASSERT_TRUE(t);
        const std::vector<std::vector<Value>> rows = {
            {1, Bcd{"12.34"}, Time{3600000}, Timestamp{6.3e13}, Bytes{'5', 0, 0}},
            {2, Bcd{"0"}, Time{0}, Timestamp{1.0}, Bytes{1, 2, 3}},
            {3, Bcd{"99999999999999999999999999999.98"}, Time{43200000}, Value(), Value()},
            {4, Bcd{"99999999999999999999999999999.99"}, Value(), Timestamp{2.0}, Bytes{9}},
        };
        for (const auto& r : rows) ASSERT_TRUE(t->append(r).isOk());
    }

    // "error: ..." when the filter does not parse.
    std::string shown(const std::string& filter) {
        auto t = Table::open(disk(), path_, OpenOptions{});
        if (!t.isOk()) return "error: " + t.status().message();
        auto table = std::make_shared<data::OpenTable>(std::move(t).value());
        auto c = data::Cursor::create(table, "", filter);
        if (!c.isOk()) return "error: " + c.status().message();
        std::string rows;
        for (c.value()->first(); !c.value()->eof(); c.value()->next())
            rows += (rows.empty() ? "" : " ") + std::to_string(c.value()->bookmark().row + 1);
        return rows;
    }

    // Whether the single condition of `filter` holds for `v`.
    bool holds(const std::string& filter, const Value& v) {
        auto t = openTable(path_);
        auto f = data::parseFilter(filter, t->fields());
        EXPECT_TRUE(f.isOk()) << f.status().message();
        return f.isOk() && data::conditionHolds(f.value().conditions.at(0), v);
    }

    test::TempDir dir_;
    std::string path_;
};

bool isError(const std::string& shown) {
    return shown.rfind("error: ", 0) == 0;
}

// filter: a BCD literal was taken as it was written: "12,340" or "012.34" found no row through
// the lookup of an equality (which compares texts) although the condition holds for 12.34, and
// "+" or 'abc' were accepted and equalled every zero. Comparisons went through doubles, which
// cannot tell 30-digit BCD values apart.
TEST_F(FilterFindings, BcdLiteralsAreNumbersInOneForm) {
    EXPECT_EQ(shown("DEZ=12,340"), "1");
    EXPECT_EQ(shown("DEZ=012.34"), "1");
    EXPECT_EQ(shown("DEZ=-0"), "2");
    EXPECT_TRUE(isError(shown("DEZ=+"))) << shown("DEZ=+");
    EXPECT_TRUE(isError(shown("DEZ='abc'"))) << shown("DEZ='abc'");
    EXPECT_EQ(shown("DEZ<99999999999999999999999999999.99"), "1 2 3");
    EXPECT_EQ(shown("DEZ=99999999999999999999999999999.98"), "3");
    EXPECT_EQ(shown("DEZ>-1 and DEZ<>0"), "1 3 4");
}

// filter: two times, two timestamps or two byte strings compared as equal whatever they held
// (through valueAsFloat, which gives 0 for each), so "ZEIT>'00:30:00'" showed no row and an
// equality held for every record (its lookup showed none: the cursor and the condition
// disagreed).
TEST_F(FilterFindings, TimesAndBytesCompareByTheirValues) {
    EXPECT_EQ(shown("ZEIT>'00:30:00'"), "1 3");
    EXPECT_EQ(shown("ZEIT<'12:00:00'"), "1 2");
    EXPECT_EQ(shown("ZEIT<>'01:00:00'"), "2 3 4");  // "<>" holds for blank
    EXPECT_FALSE(holds("ROH=5", Value(Bytes{'5', 0, 0})));
    EXPECT_FALSE(holds("ROH=5", Value(Bytes{1, 2, 3})));
    EXPECT_TRUE(holds("ROH<>5", Value(Bytes{1, 2, 3})));
    EXPECT_EQ(shown("ROH=5"), "");
    EXPECT_EQ(shown("ROH<>5"), "1 2 3 4");
}

// filter: a literal for a timestamp field became bytes, which equalled every timestamp, so
// "STEMPEL=0" held for every record while the cursor showed none. No text reads as a
// timestamp, so the comparison is refused.
TEST_F(FilterFindings, TimestampComparisonsAreRefused) {
    EXPECT_TRUE(isError(shown("STEMPEL=0"))) << shown("STEMPEL=0");
    EXPECT_TRUE(isError(shown("STEMPEL>'01.01.2017'"))) << shown("STEMPEL>'01.01.2017'");
    EXPECT_EQ(shown("NR>1 and STEMPEL"), "");  // a bare field is still a condition
}

}  // namespace
}  // namespace kelmora::paradox
