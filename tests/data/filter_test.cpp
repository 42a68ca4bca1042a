// The filter language against values of every kind, from what the fuzzer found: literals are
// read as the field's type reads them, and comparisons go by value, not by text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/cursor.h"
#include "data/filter.h"
#include "data/open_table.h"
#include "paradox/table.h"
#include "paradox/table_creator.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::data {
namespace {

using namespace kelmora::paradox;

std::unique_ptr<Table> openTable(const std::string& path) {
    auto t = Table::open(test::disk(), path, OpenOptions{});
    EXPECT_TRUE(t.isOk()) << t.status().message();
    return t.isOk() ? std::move(t).value() : nullptr;
}

// A table with a BCD, a time, a timestamp and a bytes field, and the rows a cursor with the
// filter shows (1-based), or the parse error.
class FilterFindings : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_.file("FILTER.DB");
        ASSERT_TRUE(createTable(test::disk(), path_,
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
        auto t = Table::open(test::disk(), path_, OpenOptions{});
        if (!t.isOk()) return "error: " + t.status().message();
        auto table = std::make_shared<OpenTable>(std::move(t).value());
        auto c = Cursor::create(table, "", filter);
        if (!c.isOk()) return "error: " + c.status().message();
        std::string rows;
        for (c.value()->first(); !c.value()->eof(); c.value()->next())
            rows += (rows.empty() ? "" : " ") + std::to_string(c.value()->bookmark().row + 1);
        return rows;
    }

    // Whether the single condition of `filter` holds for `v`.
    bool holds(const std::string& filter, const Value& v) {
        auto t = openTable(path_);
        auto f = parseFilter(filter, t->fields());
        EXPECT_TRUE(f.isOk()) << f.status().message();
        return f.isOk() && conditionHolds(f.value().conditions.at(0), v);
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
}  // namespace kelmora::data
