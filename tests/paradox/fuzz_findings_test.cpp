// What the fuzz targets (fuzz/README.md) found, one test per finding, each reduced to the
// smallest table and value that show it. The inputs that found them are kept in fuzz/crashes/.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "paradox/table.h"
#include "paradox/table_checker.h"
#include "paradox/table_creator.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

std::unique_ptr<Table> openTable(const std::string& path) {
    auto t = Table::open(test::disk(), path, OpenOptions{});
    EXPECT_TRUE(t.isOk()) << t.status().message();
    return t.isOk() ? std::move(t).value() : nullptr;
}

void expectSound(const std::string& path) {
    const auto problems = checkTable(test::disk(), path, OpenOptions{});
    EXPECT_TRUE(problems.empty()) << path << ": " << (problems.empty() ? "" : problems.front());
}

// An unkeyed table with one field of the given kind after a Long number.
std::string oneFieldTable(const test::TempDir& dir, FieldType type, int sizeByte = 0) {
    const std::string path = dir.file("WERT.DB");
    EXPECT_TRUE(createTable(test::disk(), path,
                            {{"Nr", FieldType::Long, 0}, {"Wert", type, sizeByte}}, CreateOptions{})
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
    ASSERT_TRUE(createTable(test::disk(), path,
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
    ASSERT_TRUE(createTable(test::disk(), path,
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

}  // namespace
}  // namespace kelmora::paradox
