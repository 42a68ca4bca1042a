// Writing through the engine: appends and edits keep the table, its .PX, its .MB and its
// secondary indexes consistent (checked by the same checks `kelmora-cli check` runs).

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "paradox/table.h"
#include "paradox/table_checker.h"
#include "paradox/table_creator.h"
#include "platform/fault_file_system.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

// Tests that appends and edits made through Table keep a table family sound on disk: the .DB, its
// .PX, its .MB and any secondary indexes must pass checkTable afterwards. Each test builds a fresh
// table in a temporary directory with createTable, or copies a sample table. It then changes the
// table through Table::append and Table::update and closes it, so the files are complete. Only
// then does it run expectSound and reopen the table to read values back. The helpers all use the
// shared test disk; one test swaps in a FaultFileSystem so that chosen family files refuse
// writing.
platform::FileSystem& disk() {
    return test::disk();
}

// A failed open is recorded as a non-fatal expectation failure with the status message, and the
// result is then null.
std::unique_ptr<Table> openTable(const std::string& path, const std::string& password = "") {
    auto t = Table::open(disk(), path, OpenOptions{password, ""});
    EXPECT_TRUE(t.isOk()) << t.status().message();
    return t.isOk() ? std::move(t).value() : nullptr;
}

// Only the first problem checkTable reports is printed; the rest are counted only in that the list
// is not empty.
void expectSound(const std::string& path, const std::string& password = "") {
    const auto problems = checkTable(disk(), path, OpenOptions{password, ""});
    EXPECT_TRUE(problems.empty()) << path << ": " << (problems.empty() ? "" : problems.front());
}

// Field 0 is the key in keyed tables; field 1 (Name) and field 4 (Aktiv) are the ones the
// secondary indexes below are built on.
std::vector<FieldSpec> personFields() {
    return {{"Nr", FieldType::Long, 0},
            {"Name", FieldType::Alpha, 24},
            {"Betrag", FieldType::Money, 0},
            {"Geburt", FieldType::Date, 0},
            {"Aktiv", FieldType::Logical, 0}};
}

// Passed straight into CreateOptions as file level, block size in KiB, and sort order name with
// its code.
struct Layout {
    int level;
    int blockKiB;
    const char* sortName;
    int sortCode;
};

class KeyedInsert : public ::testing::TestWithParam<Layout> {};

TEST_P(KeyedInsert, RandomKeyOrderKeepsTableAndIndexesSound) {
    test::TempDir dir;
    const std::string path = dir.file("PERSON.DB");
    CreateOptions o;
    o.level = GetParam().level;
    o.blockSizeKiB = GetParam().blockKiB;
    o.sortName = GetParam().sortName;
    o.sortCode = GetParam().sortCode;
    o.keyFields = 1;
    // Two secondary indexes: one on Name alone, and one named ByActive on Aktiv then Name.
    o.secondary = {{{1}, "", false}, {{4, 1}, "ByActive", false}};
    ASSERT_TRUE(createTable(disk(), path, personFields(), o).isOk());

    // Keys 1..3000 are shuffled with a fixed seed, so every run inserts in the same order, and
    // most inserts land between keys already stored.
    std::vector<int> keys(3000);
    std::iota(keys.begin(), keys.end(), 1);
    std::mt19937 rng(7);
    std::shuffle(keys.begin(), keys.end(), rng);
    {
        auto t = openTable(path);
        for (int k : keys) {
            // For example, k = 3 gives "Zander " plus 3 * 7919 % 10007 = 3743, so "Zander 3743";
            // the umlaut in "Müller" exercises the sort order.
            const std::string name =
                (k % 3 ? "Müller " : "Zander ") + std::to_string(k * 7919 % 10007);
            auto row = t->append({Value(k), Value(name), Value(k * 1.25), Value(Date{730000 + k}),
                                  Value(k % 2 == 0)});
            ASSERT_TRUE(row.isOk()) << row.status().message();
        }
        // Edits of indexed and plain fields.
        for (std::size_t row = 0; row < t->recordCount(); row += 97)
            ASSERT_TRUE(t->update(row, {{1, Value("Geändert " + std::to_string(row))},
                                        {4, Value(row % 2 == 1)}})
                            .isOk());
    }
    expectSound(path);
    auto t = openTable(path);
    ASSERT_EQ(t->recordCount(), keys.size());
    // The table is keyed on Nr and holds exactly the keys 1..3000, so row r must hold key r + 1
    // whatever the insert order was.
    for (std::size_t row = 0; row < t->recordCount(); ++row) {
        auto nr = t->value(row, 0);
        ASSERT_TRUE(nr.isOk());
        EXPECT_EQ(nr.value().as<std::int64_t>(), static_cast<std::int64_t>(row + 1));
    }
    // With 1 KiB blocks, 3000 keys no longer fit one index level, so at least two levels are
    // required; larger blocks need only one.
    EXPECT_GE(IndexTree::load(disk(), t->family().px, t->data()).value()->header().indexLevels,
              GetParam().blockKiB == 1 ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyedInsert,
                         ::testing::Values(Layout{7, 1, "ascii", 0x00},
                                           Layout{5, 2, "ANSIINTL", 0x62},
                                           Layout{4, 4, "intl850", 0x54}));

TEST(TableWrite, AnUnwritableFamilyFileRefusesBeforeTheTableChanges) {
    // The .PX, an index file or the .MB that cannot be opened for writing must stop the
    // write while the .DB is still as it was (not leave it changed and its index stale).
    test::TempDir dir;
    const std::string path = dir.file("MEMO.DB");
    CreateOptions o;
    o.keyFields = 1;
    o.secondary = {{{1}, "", false}};
    ASSERT_TRUE(createTable(disk(), path,
                            {{"Nr", FieldType::Long, 0},
                             {"Name", FieldType::Alpha, 20},
                             {"Notiz", FieldType::Memo, 20}},
                            o)
                    .isOk());
    {
        auto t = openTable(path);
        ASSERT_TRUE(t->append({Value(1), Value("eins"), Value(std::string(300, 'm'))}).isOk());
    }
    // X02 and Y02 are the two files of the secondary index on field 1; each pass makes one family
    // file read-only and tries a single append.
    for (const char* ext : {"PX", "X02", "Y02", "MB"}) {
        std::vector<std::uint8_t> before = disk().readAll(path).value();
        // FaultFileSystem wraps the real disk; written() then lists every write that went through
        // it.
        platform::FaultFileSystem fs(test::disk(), -1);
        fs.makeReadOnly(dir.file(std::string("MEMO.") + ext));
        auto t = Table::open(fs, path, {});
        ASSERT_TRUE(t.isOk()) << t.status().message();
        // checkWritable must already name the refusing file by its extension, before any write is
        // tried.
        EXPECT_TRUE(t.value()->checkWritable().message().find(ext) != std::string::npos) << ext;
        auto row = t.value()->append({Value(2), Value("zwei"), Value(std::string(300, 'z'))});
        EXPECT_FALSE(row.isOk()) << ext;
        EXPECT_TRUE(fs.written().empty()) << ext << ": " << fs.written().front();
        // The .DB is compared byte for byte with its state before this pass, so a partial write of
        // the record would show.
        EXPECT_EQ(disk().readAll(path).value(), before) << ext;
    }
    expectSound(path);
}

TEST(TableWrite, AutoIncrementComesFromTheHeaderCounter) {
    test::TempDir dir;
    const std::string path = dir.file("log.db");
    CreateOptions o;
    o.blockSizeKiB = 1;
    ASSERT_TRUE(createTable(disk(), path,
                            {{"INTNR", FieldType::AutoInc, 0}, {"Text", FieldType::Alpha, 40}}, o)
                    .isOk());
    auto t = openTable(path);
    // An empty Value in the AutoInc field takes the next counter value, so rows 0..99 get 1..100.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(t->append({Value(), Value("Zeile")}).isOk());
    // An explicit 500 moves the header counter past it, so the next empty value gets 501 and the
    // stored counter reads 501 afterwards.
    ASSERT_TRUE(t->append({Value(500), Value("gesetzt")}).isOk());
    ASSERT_TRUE(t->append({Value(), Value("danach")}).isOk());
    // Closing the table first makes sure everything is on disk before checkTable reads the files.
    t.reset();
    expectSound(path);
    t = openTable(path);
    EXPECT_EQ(t->header().autoInc, 501u);
    EXPECT_EQ(t->value(0, 0).value().as<std::int64_t>(), 1);
    EXPECT_EQ(t->value(99, 0).value().as<std::int64_t>(), 100);
    EXPECT_EQ(t->value(101, 0).value().as<std::int64_t>(), 501);
}

TEST(TableWrite, AnIndexRebuiltDuringAnEditTakesFurtherChanges) {
    // The only index record of a block cannot be moved in place: the edit rebuilds the
    // index, and the rebuilt one must go on taking inserts.
    test::TempDir dir;
    const std::string path = dir.file("PERSON.DB");
    CreateOptions o;
    o.keyFields = 1;
    o.secondary = {{{1}, "", false}};
    ASSERT_TRUE(createTable(disk(), path, personFields(), o).isOk());
    {
        auto t = openTable(path);
        ASSERT_TRUE(t->append({Value(1), Value("Berger")}).isOk());
        // Renaming the only record moves its Name index entry to the front; the following append
        // and rename then go into the rebuilt index.
        const Status renamed = t->update(0, {{1, Value("Adler")}});
        ASSERT_TRUE(renamed.isOk()) << renamed.message();
        ASSERT_TRUE(t->append({Value(2), Value("Cramer")}).isOk());
        ASSERT_TRUE(t->update(1, {{1, Value("Dorn")}}).isOk());
    }
    expectSound(path);
}

TEST(TableWrite, MemosAreNeverShared) {
    test::TempDir dir;
    const std::string path = dir.file("NOTIZ.DB");
    CreateOptions o;
    o.keyFields = 1;
    ASSERT_TRUE(
        createTable(disk(), path, {{"Nr", FieldType::Long, 0}, {"Text", FieldType::Memo, 20}}, o)
            .isOk());
    const std::string small = "kurz";
    const std::string medium(300, 'm');
    // The "Ende" suffix makes a truncated large blob fail the comparison below.
    const std::string large = std::string(5000, 'g') + "Ende";
    auto t = openTable(path);
    ASSERT_TRUE(t->append({Value(1), Value(small)}).isOk());
    ASSERT_TRUE(t->append({Value(2), Value(medium)}).isOk());
    ASSERT_TRUE(t->append({Value(3), Value(large)}).isOk());
    // A copy of record 3 gets a blob of its own: changing it leaves record 3 alone.
    ASSERT_TRUE(t->append({Value(4), t->value(2, 1).value()}).isOk());
    // Row 3 is the copy; after this edit, row 2 must still read the large text.
    ASSERT_TRUE(t->update(3, {{1, Value("neu " + medium)}}).isOk());
    t.reset();
    expectSound(path);
    t = openTable(path);
    EXPECT_EQ(t->value(0, 1).value().as<std::string>(), small);
    EXPECT_EQ(t->value(1, 1).value().as<std::string>(), medium);
    EXPECT_EQ(t->value(2, 1).value().as<std::string>(), large);
    EXPECT_EQ(t->value(3, 1).value().as<std::string>(), "neu " + medium);
}

TEST(TableWrite, EncryptedTablesStayEncryptedAndNeedTheirPassword) {
    test::TempDir dir;
    const std::string path = dir.file("GEHEIM.DB");
    CreateOptions o;
    o.password = "pandur";
    o.keyFields = 1;
    ASSERT_TRUE(createTable(disk(), path,
                            {{"Nr", FieldType::Long, 0},
                             {"Notiz", FieldType::Memo, 10},
                             {"Name", FieldType::Alpha, 30}},
                            o)
                    .isOk());
    {
        auto t = openTable(path, "pandur");
        // Record i gets a memo of i * 20 bytes, so the last one (row 199) holds 4000 'x's.
        for (int i = 1; i <= 200; ++i)
            ASSERT_TRUE(t->append({Value(i), Value(std::string(i * 20, 'x')), Value("Name geheim")})
                            .isOk());
    }
    expectSound(path, "pandur");
    auto wrong = Table::open(disk(), path, OpenOptions{"falsch", ""});
    ASSERT_FALSE(wrong.isOk());
    // A wrong password is told apart from other failures by its code, and the message names the
    // file.
    EXPECT_EQ(wrong.status().code(), Status::Code::WrongPassword);
    EXPECT_NE(wrong.status().message().find("GEHEIM.DB"), std::string::npos);
    // The plain text appears nowhere in the files.
    for (const char* ext : {"DB", "MB"}) {
        auto bytes = disk().readAll(dir.file(std::string("GEHEIM.") + ext)).value();
        const std::string s(bytes.begin(), bytes.end());
        EXPECT_EQ(s.find("Name geheim"), std::string::npos) << ext;
        // Any run of 16 'x's would show that memo text was stored without encryption.
        EXPECT_EQ(s.find("xxxxxxxxxxxxxxxx"), std::string::npos) << ext;
    }
    auto t = openTable(path, "pandur");
    EXPECT_EQ(t->value(199, 1).value().as<std::string>(), std::string(4000, 'x'));
}

TEST(TableWrite, RefusesWhatWouldBreakTheKey) {
    test::TempDir dir;
    const std::string path = dir.file("K.DB");
    CreateOptions o;
    o.keyFields = 1;
    ASSERT_TRUE(createTable(disk(), path, personFields(), o).isOk());
    auto t = openTable(path);
    ASSERT_TRUE(t->append({Value(1), Value("A")}).isOk());
    // A second record with key 1 is refused.
    EXPECT_FALSE(t->append({Value(1), Value("B")}).isOk());
    // Changing a key field through update is reported as Unsupported rather than as a plain
    // failure.
    EXPECT_EQ(t->update(0, {{0, Value(2)}}).code(), Status::Code::Unsupported);
    // Name holds at most 24 characters, so 25 are refused; after all three refusals the table
    // still holds one record.
    EXPECT_FALSE(t->append({Value(2), Value(std::string(25, 'z'))}).isOk());  // too long
    t.reset();
    expectSound(path);
    EXPECT_EQ(openTable(path)->recordCount(), 1u);
}

struct SampleCase {
    const char* table;
    const char* password;
};

class SampleCopies : public ::testing::TestWithParam<SampleCase> {};

// Copies of real tables stay sound after appends and edits through the engine.
TEST_P(SampleCopies, StaySoundAfterAppendsAndEdits) {
    KELMORA_REQUIRE_SAMPLES();
    test::TempDir dir;
    const std::string path = dir.copySample(GetParam().table);
    auto t = openTable(path, GetParam().password);
    ASSERT_TRUE(t);
    const std::size_t before = t->recordCount();
    ASSERT_GT(before, 0u);
    auto first = t->record(0);
    ASSERT_TRUE(first.isOk());
    // Each new record copies record 0 and replaces only its key fields, so every other field keeps
    // a value the table already accepted.
    for (int i = 0; i < 50; ++i) {
        std::vector<Value> values = first.value();
        // A fresh key: numbers count up from far above the stored ones, texts get a suffix.
        for (int k = 0; k < t->header().keyFields; ++k) {
            const FieldDef& f = t->fields()[static_cast<std::size_t>(k)];
            // For example, i = 0 gives the key "~1000" in an Alpha field or 1000000 in a Number or
            // Money field; AutoInc keys are left empty for the counter to fill.
            if (f.type == FieldType::Alpha)
                values[static_cast<std::size_t>(k)] = Value("~" + std::to_string(1000 + i));
            else if (f.type == FieldType::Number || f.type == FieldType::Money)
                values[static_cast<std::size_t>(k)] = Value(1e6 + i);
            else if (f.type == FieldType::AutoInc)
                values[static_cast<std::size_t>(k)] = Value();
            else
                values[static_cast<std::size_t>(k)] = Value(100000 + i);
        }
        auto r = t->append(values);
        ASSERT_TRUE(r.isOk()) << r.status().message();
    }
    // Only the first non-key Alpha field is edited, and only in row 1; a table without such a
    // field gets no edit.
    for (std::size_t f = 0; f < t->fields().size(); ++f) {
        const FieldDef& fd = t->fields()[f];
        if (static_cast<int>(f) < t->header().keyFields) continue;
        if (fd.type == FieldType::Alpha) {
            Status s = t->update(1, {{static_cast<int>(f), Value("ä")}});
            ASSERT_TRUE(s.isOk()) << s.message();
            break;
        }
    }
    t.reset();
    expectSound(path, GetParam().password);
    // The 50 appends must all survive reopening; the edit adds no records.
    EXPECT_EQ(openTable(path, GetParam().password)->recordCount(), before + 50);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleCopies,
    ::testing::Values(SampleCase{"leonhad__paradoxdriver/db/CUSTOMER.DB", ""},
                      SampleCase{"leonhad__paradoxdriver/db/ORDERS.DB", ""},
                      SampleCase{"leonhad__paradoxdriver/db/AREACODES.DB", ""},
                      SampleCase{"leonhad__paradoxdriver/joins/C.DB", ""},
                      SampleCase{"leonhad__paradoxdriver/encrypt/encryptedmemo.db", "123"},
                      SampleCase{"leonhad__paradoxdriver/encrypt/encrypted.db", "123"},
                      SampleCase{"ademkocamaz__lazarus-paradox/Build/CARIKRT.DB", ""},
                      SampleCase{"leonhad__paradoxdriver/geog/County.DB", ""}),
    [](const ::testing::TestParamInfo<SampleCase>& param) {
        // The test name is the file name with every non-alphanumeric byte replaced by '_', e.g.
        // "encryptedmemo.db" becomes "encryptedmemo_db".
        std::string name = param.param.table;
        name = name.substr(name.find_last_of('/') + 1);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace kelmora::paradox
