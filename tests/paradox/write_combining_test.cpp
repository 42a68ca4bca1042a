// Combined writes: the changes wait in memory until flush() and then leave exactly the files
// that writing every change through at once leaves.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>

#include "paradox/table.h"
#include "paradox/table_checker.h"
#include "paradox/table_creator.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

namespace fs = std::filesystem;

platform::FileSystem& disk() {
    return test::disk();
}

std::vector<std::uint8_t> bytesOf(const std::string& path) {
    return disk().readAll(path).value();
}

// Every file of the table's family, by extension, with the update time (0x60..0x63, taken
// from the clock when writing begins) blanked.
std::map<std::string, std::vector<std::uint8_t>> familyBytes(const std::string& dir) {
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        auto bytes = bytesOf(entry.path().string());
        if (bytes.size() > 0x64) std::fill(bytes.begin() + 0x60, bytes.begin() + 0x64, 0);
        out[entry.path().extension().string()] = std::move(bytes);
    }
    return out;
}

void createFixture(const std::string& path, const std::string& password) {
    CreateOptions o;
    o.blockSizeKiB = 1;
    o.keyFields = 1;
    o.sortName = "ANSIINTL";
    o.sortCode = 0x62;
    o.password = password;
    o.secondary = {{{1}, "", false}, {{3, 1}, "ByActive", false}};
    ASSERT_TRUE(createTable(disk(), path,
                            {{"Nr", FieldType::Long, 0},
                             {"Name", FieldType::Alpha, 30},
                             {"Text", FieldType::Memo, 12},
                             {"Aktiv", FieldType::Logical, 0},
                             {"Lfd", FieldType::AutoInc, 0}},
                            o)
                    .isOk());
}

// Random-order inserts (block splits in the middle of the chain), memos long and short, and
// edits of indexed fields; flushes every `flushEvery` changes when combining (0: never).
void change(Table& t, bool combine, int flushEvery) {
    if (combine) {
        ASSERT_TRUE(t.combineWrites(true).isOk());
    }
    std::vector<int> keys(600);
    std::iota(keys.begin(), keys.end(), 1);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
    int changes = 0;
    auto maybeFlush = [&] {
        if (combine && flushEvery > 0 && ++changes % flushEvery == 0) {
            ASSERT_TRUE(t.flush().isOk());
        }
    };
    for (int k : keys) {
        const std::string memo =
            k % 5 == 0 ? std::string(400 + k, 'm') : "kurz " + std::to_string(k);
        ASSERT_TRUE(t.append({Value(k), Value("Bewohner " + std::to_string(k * 37 % 101)),
                              Value(memo), Value(k % 2 == 0)})
                        .isOk());
        maybeFlush();
    }
    for (std::size_t row = 0; row < t.recordCount(); row += 7) {
        ASSERT_TRUE(
            t.update(row, {{1, Value("Geändert " + std::to_string(row))}, {3, Value(row % 3 == 0)}})
                .isOk());
        maybeFlush();
    }
    if (combine) {
        ASSERT_TRUE(t.combineWrites(false).isOk());
    }
}

class CombinedWrites : public ::testing::TestWithParam<std::string> {};

TEST_P(CombinedWrites, LeaveTheFilesThatWritingThroughLeaves) {
    const std::string password = GetParam();
    test::TempDir through, combined, once;
    for (const auto* dir : {&through, &combined, &once})
        createFixture(dir->file("PFLEGE.DB"), password);
    {
        auto t = Table::open(disk(), through.file("PFLEGE.DB"), {password, ""}).value();
        change(*t, false, 0);
    }
    {
        auto t = Table::open(disk(), combined.file("PFLEGE.DB"), {password, ""}).value();
        change(*t, true, 50);
    }
    {
        auto t = Table::open(disk(), once.file("PFLEGE.DB"), {password, ""}).value();
        change(*t, true, 0);
    }
    const auto expected = familyBytes(through.path());
    ASSERT_GE(expected.size(), 7u);  // .DB .PX .MB and two secondary indexes
    EXPECT_TRUE(expected == familyBytes(combined.path()));
    EXPECT_TRUE(expected == familyBytes(once.path()));
    EXPECT_TRUE(checkTable(disk(), once.file("PFLEGE.DB"), {password, ""}).empty());
}

INSTANTIATE_TEST_SUITE_P(Encryption, CombinedWrites, ::testing::Values("", "geheim"),
                         [](const ::testing::TestParamInfo<std::string>& key) {
                             return key.param.empty() ? "Plain" : "Encrypted";
                         });

TEST(CombinedWrites, ReachTheDiskOnlyOnFlush) {
    test::TempDir dir;
    const std::string path = dir.file("PFLEGE.DB");
    createFixture(path, "");
    auto t = Table::open(disk(), path, {}).value();
    ASSERT_TRUE(t->append({Value(1), Value("vorher"), Value("x"), Value(true)}).isOk());
    const auto before = familyBytes(dir.path());

    ASSERT_TRUE(t->combineWrites(true).isOk());
    for (int k = 2; k < 200; ++k)
        ASSERT_TRUE(
            t->append({Value(k), Value("Name"), Value(std::string(k, 'a')), Value(false)}).isOk());
    ASSERT_TRUE(t->update(0, {{1, Value("nachher")}}).isOk());
    auto unflushed = familyBytes(dir.path());
    // Memos are written at once (before the records that name them); nothing else moved.
    unflushed.erase(".MB");
    auto withoutMemos = before;
    withoutMemos.erase(".MB");
    EXPECT_TRUE(unflushed == withoutMemos);
    EXPECT_EQ(Table::open(disk(), path, {}).value()->recordCount(), 1u);

    ASSERT_TRUE(t->flush().isOk());
    auto reread = Table::open(disk(), path, {}).value();
    ASSERT_EQ(reread->recordCount(), 199u);
    EXPECT_EQ(reread->value(0, 1).value().as<std::string>(), "nachher");
    EXPECT_EQ(reread->value(198, 2).value().as<std::string>(), std::string(199, 'a'));
    EXPECT_TRUE(checkTable(disk(), path, {}).empty());
}

TEST(CombinedWrites, AnIndexRebuildWaitsForTheTablesOwnWrites) {
    // Editing the only index record of a block makes the index rebuild; the rebuilt index
    // describes the records in memory, so it must not reach the disk before they do.
    test::TempDir dir;
    const std::string path = dir.file("PFLEGE.DB");
    createFixture(path, "");
    auto t = Table::open(disk(), path, {}).value();
    ASSERT_TRUE(t->append({Value(1), Value("Berger"), Value("x"), Value(true)}).isOk());
    const auto before = familyBytes(dir.path());

    ASSERT_TRUE(t->combineWrites(true).isOk());
    ASSERT_TRUE(t->update(0, {{1, Value("Adler")}}).isOk());
    ASSERT_TRUE(t->append({Value(2), Value("Cramer"), Value("y"), Value(false)}).isOk());
    EXPECT_TRUE(familyBytes(dir.path()) == before);

    const Status flushed = t->flush();
    ASSERT_TRUE(flushed.isOk()) << flushed.message();
    EXPECT_TRUE(checkTable(disk(), path, {}).empty());
    ASSERT_TRUE(t->update(1, {{1, Value("Dorn")}}).isOk());
    ASSERT_TRUE(t->combineWrites(false).isOk());
    const auto problems = checkTable(disk(), path, {});
    EXPECT_TRUE(problems.empty()) << problems.front();
}

// A table that grows by more than a few MiB: after each flush only the blocks that take the
// next appends stay in memory; the others are read back from the file when they are needed.
class GrowingTable : public ::testing::TestWithParam<std::string> {
  protected:
    static constexpr int kRecords = 30000;  // about 3,300 blocks of 1 KiB: three segments
    void SetUp() override {
        path_ = dir_.file("ZEITEN.DB");
        CreateOptions o;
        o.blockSizeKiB = 1;
        o.keyFields = 1;
        o.password = GetParam();
        o.secondary = {{{1}, "", false}};
        ASSERT_TRUE(createTable(disk(), path_,
                                {{"Nr", FieldType::Long, 0}, {"Name", FieldType::Alpha, 100}}, o)
                        .isOk());
    }
    static std::string nameOf(int k) { return "Bewohner " + std::to_string(k); }
    test::TempDir dir_;
    std::string path_;
};

TEST_P(GrowingTable, ReadsBackTheBlocksItLetGoOf) {
    auto t = Table::open(disk(), path_, {GetParam(), ""}).value();
    ASSERT_TRUE(t->combineWrites(true).isOk());
    for (int k = 1; k <= kRecords; ++k) {
        ASSERT_TRUE(t->append({Value(k), Value(nameOf(k))}).isOk());
        if (k % 7000 == 0) {
            ASSERT_TRUE(t->flush().isOk());
        }
    }
    ASSERT_TRUE(t->flush().isOk());
    EXPECT_EQ(t->data().addedSegmentsInMemory(), 1u);
    // Edits of records whose blocks lie on disk only, and an insert before them all.
    for (int row : {0, 4000, 12345, kRecords - 1})
        ASSERT_TRUE(t->update(static_cast<std::size_t>(row), {{1, Value("Geändert")}}).isOk());
    ASSERT_TRUE(t->append({Value(0), Value(nameOf(0))}).isOk());
    ASSERT_TRUE(t->combineWrites(false).isOk());

    auto reread = Table::open(disk(), path_, {GetParam(), ""}).value();
    for (const Table* table : {t.get(), reread.get()}) {
        ASSERT_EQ(table->recordCount(), static_cast<std::size_t>(kRecords + 1));
        for (int k = 0; k <= kRecords; ++k) {
            const bool changed = k == 1 || k == 4001 || k == 12346 || k == kRecords;
            ASSERT_EQ(table->value(static_cast<std::size_t>(k), 0).value().as<std::int64_t>(), k);
            ASSERT_EQ(table->value(static_cast<std::size_t>(k), 1).value().as<std::string>(),
                      changed ? "Geändert" : nameOf(k));
        }
    }
    EXPECT_TRUE(checkTable(disk(), path_, {GetParam(), ""}).empty());
}

TEST_P(GrowingTable, ABlockThatCannotBeReadBackStopsTheWrites) {
    auto t = Table::open(disk(), path_, {GetParam(), ""}).value();
    ASSERT_TRUE(t->combineWrites(true).isOk());
    for (int k = 1; k <= kRecords; ++k) ASSERT_TRUE(t->append({Value(k), Value(nameOf(k))}).isOk());
    ASSERT_TRUE(t->flush().isOk());
    ASSERT_LT(t->data().addedSegmentsInMemory(), 3u);
    // Someone cuts the file short behind the table's back (where the system lets them: Windows
    // does not while the table holds the file open).
    auto indexes = familyBytes(dir_.path());
    indexes.erase(".DB");
    std::error_code cut;
    fs::resize_file(path_, 2048 + 100 * 1024, cut);
    if (cut) GTEST_SKIP() << "die offene Datei lässt sich hier nicht kürzen: " << cut.message();
    const auto value = t->value(20000, 1);
    ASSERT_FALSE(value.isOk());
    EXPECT_NE(value.status().message().find("ZEITEN.DB: Block"), std::string::npos)
        << value.status().message();
    EXPECT_NE(value.status().message().find("ließ sich nicht wieder lesen"), std::string::npos);
    const auto size = fs::file_size(path_);
    EXPECT_FALSE(t->update(20000, {{1, Value("Geändert")}}).isOk());
    EXPECT_FALSE(t->flush().isOk());
    EXPECT_EQ(fs::file_size(path_), size);
    // Nor is an index made anew from blocks that read as zeros.
    auto after = familyBytes(dir_.path());
    after.erase(".DB");
    EXPECT_TRUE(after == indexes);
}

TEST_P(GrowingTable, ReadOnceHoldsOnlyAFewSegments) {
    {
        auto t = Table::open(disk(), path_, {GetParam(), ""}).value();
        ASSERT_TRUE(t->combineWrites(true).isOk());
        for (int k = 1; k <= kRecords; ++k)
            ASSERT_TRUE(t->append({Value(k), Value(nameOf(k))}).isOk());
        ASSERT_TRUE(t->combineWrites(false).isOk());
    }
    OpenOptions options{GetParam(), ""};
    options.heldSegments = 2;
    auto t = Table::open(disk(), path_, options).value();
    ASSERT_EQ(t->recordCount(), static_cast<std::size_t>(kRecords));
    EXPECT_LE(t->data().segmentsInMemory(), 2u);
    // In order, and then against it (every read may need another segment).
    for (int k = 1; k <= kRecords; ++k) {
        ASSERT_EQ(t->value(static_cast<std::size_t>(k - 1), 1).value().as<std::string>(),
                  nameOf(k));
        ASSERT_LE(t->data().segmentsInMemory(), 2u);
    }
    for (int k = kRecords; k >= 1; k -= 997)
        ASSERT_EQ(t->value(static_cast<std::size_t>(k - 1), 0).value().as<std::int64_t>(), k);
    t->holdEverything();
    for (int k = 1; k <= kRecords; k += 3)
        ASSERT_EQ(t->value(static_cast<std::size_t>(k - 1), 1).value().as<std::string>(),
                  nameOf(k));
    EXPECT_GE(t->data().segmentsInMemory(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Encryption, GrowingTable, ::testing::Values("", "geheim"),
                         [](const ::testing::TestParamInfo<std::string>& key) {
                             return key.param.empty() ? "Plain" : "Encrypted";
                         });

}  // namespace
}  // namespace kelmora::paradox
