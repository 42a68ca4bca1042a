// Repairing what a writer that died between two writes leaves behind. Each damage is made the
// way such a crash makes it: a sound table is written with the engine, the family is
// snapshotted, one more change is written, and the writes the process would not have reached
// are undone from the snapshot. After the repair the table must pass every check, read
// completely (also through pxlib), take writes again, and the backup must hold the damaged
// family byte for byte. Damage that cannot be mended without guessing is named and nothing
// is written; a repair that dies itself leaves a readable table and can be run again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef KELMORA_HAVE_PXLIB
extern "C" {
#include <paradox.h>
}
#endif

#include "paradox/table.h"
#include "paradox/table_checker.h"
#include "paradox/table_creator.h"
#include "paradox/table_repair.h"
#include "platform/fault_file_system.h"
#include "support/disk.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Files = std::map<std::string, Bytes>;  // file name -> content

constexpr int kBlock = 1024;     // the fixture's block size
constexpr int kRecordSize = 60;  // Nr (4) + Name (40) + Text (12) + Lfd (4): 16 per block

platform::FileSystem& disk() {
    return test::disk();
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAt(const std::string& path, std::size_t offset, const Bytes& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << path;
}

void putWord(const std::string& path, std::size_t offset, int value) {
    writeAt(path, offset,
            {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)});
}

// The files directly in a directory (the table family; backups lie in a subdirectory).
Files filesIn(const std::string& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) files[e.path().filename().string()] = readFile(e.path().string());
    return files;
}

// Offset of data block k of a .DB, from its header's size word.
std::size_t blockOffset(const Bytes& db, int k) {
    return static_cast<std::size_t>(db[2] | (db[3] << 8)) +
           static_cast<std::size_t>(k - 1) * kBlock;
}

// ------------------------------------------------------------------ the fixture

std::string nameOf(int key) {
    return "Bewohner " + std::to_string(key);
}

std::unique_ptr<Table> openTable(const std::string& path, const std::string& password) {
    auto t = Table::open(disk(), path, {password, ""});
    EXPECT_TRUE(t.isOk()) << t.status().message();
    return t.isOk() ? std::move(t).value() : nullptr;
}

void append(const std::string& path, const std::string& password, int key) {
    auto t = openTable(path, password);
    ASSERT_TRUE(t);
    auto row = t->append({Value(key), Value(nameOf(key)), Value()});
    ASSERT_TRUE(row.isOk()) << row.status().message();
}

// A keyed table (1 KiB blocks) with memos in its .MB and a secondary index on Name (.X02/.Y02):
// keys 10, 20, ..., 400 in three blocks of 16, 16 and 8 records.
void createFixture(const std::string& path, const std::string& password) {
    CreateOptions o;
    o.blockSizeKiB = 1;
    o.keyFields = 1;
    o.sortName = "ascii";
    o.sortCode = 0;
    o.password = password;
    o.secondary = {{{1}, "", false}};
    ASSERT_TRUE(createTable(disk(), path,
                            {{"Nr", FieldType::Long, 0},
                             {"Name", FieldType::Alpha, 40},
                             {"Text", FieldType::Memo, 12},
                             {"Lfd", FieldType::AutoInc, 0}},
                            o)
                    .isOk());
    auto t = openTable(path, password);
    ASSERT_TRUE(t);
    for (int k = 10; k <= 400; k += 10) {
        const Value memo = k % 30 == 0 ? Value(std::string(300, 'm')) : Value();
        ASSERT_TRUE(t->append({Value(k), Value(nameOf(k)), memo}).isOk());
    }
}

std::vector<int> keys(int from, int to, int step) {
    std::vector<int> k;
    for (int i = from; i <= to; i += step) k.push_back(i);
    return k;
}

// What is wrong as `kelmora-cli check` reports it.
std::vector<std::string> faults(const std::string& path, const std::string& password) {
    auto found = checkTable(disk(), path, {password, ""});
    auto plan = planRepair(disk(), path, {password, ""});
    if (plan.isOk())
        found.insert(found.end(), plan->unreportedFaults.begin(), plan->unreportedFaults.end());
    return found;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    return all;
}

#ifdef KELMORA_HAVE_PXLIB
// The keys (Long, first field) of the records pxlib reads, as many as the header counts.
std::vector<std::int64_t> keysAsPxlibReadsThem(const std::string& path) {
    std::vector<std::int64_t> out;
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return out;
    pxdoc_t* doc = PX_new();
    if (PX_open_fp(doc, fp) == 0) {
        std::string buf(static_cast<std::size_t>(doc->px_head->px_recordsize), '\0');
        for (int r = 0; r < PX_get_num_records(doc); ++r) {
            if (!PX_get_record(doc, r, buf.data())) {
                ADD_FAILURE() << path << ": pxlib cannot read record " << r;
                break;
            }
            long key = 0;
            PX_get_data_long(doc, buf.data(), 4, &key);
            out.push_back(key);
        }
    } else {
        ADD_FAILURE() << "pxlib cannot open " << path;
    }
    if (doc->px_stream) {
        doc->free(doc, doc->px_stream);
        doc->px_stream = nullptr;
    }
    PX_delete(doc);
    std::fclose(fp);
    return out;
}

int recordsAsPxlibCountsThem(const std::string& path) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) return -1;
    pxdoc_t* doc = PX_new();
    const int n = PX_open_fp(doc, fp) == 0 ? PX_get_num_records(doc) : -1;
    if (doc->px_stream) {
        doc->free(doc, doc->px_stream);
        doc->px_stream = nullptr;
    }
    PX_delete(doc);
    std::fclose(fp);
    return n;
}
#endif

// ------------------------------------------------------------------ crashes

struct Crash {
    const char* name;
    // Writes a change and undoes what the process did not reach; `db` is PFLEGE.DB.
    std::function<void(const std::string& db, const std::string& password)> make;
    std::vector<int> keysAfter;                // the records the repaired table holds
    std::vector<std::string> expectedChanges;  // parts of the repair's lines
};

// Runs `change`, then puts the named files back as they were before it.
void changeThenRestore(const std::string& db, const std::function<void()>& change,
                       const std::vector<std::string>& restored) {
    const std::string dir = fs::path(db).parent_path().string();
    const Files before = filesIn(dir);
    change();
    for (const auto& name : restored) {
        std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
        const Bytes& b = before.at(name);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
}

const std::vector<std::string> kIndexes = {"PFLEGE.PX", "PFLEGE.X02", "PFLEGE.Y02"};

// Fills the last block (keys 405..440) so that the next append opens block 4.
void fillLastBlock(const std::string& db, const std::string& password) {
    for (int k = 405; k <= 440; k += 5) append(db, password, k);
}

const std::vector<Crash>& crashes() {
    static const std::vector<Crash> kCrashes = {
        {"RecordInLastBlockButNoHeader",
         [](const std::string& db, const std::string& pw) {
             // Written: the last block. Not reached: the header, the indexes.
             const Bytes header = readFile(db);
             changeThenRestore(
                 db, [&] { append(db, pw, 405); }, kIndexes);
             writeAt(db, 0, Bytes(header.begin(), header.begin() + 0x78));
         },
         [] {
             auto k = keys(10, 400, 10);
             k.push_back(405);
             return k;
         }(),
         {"Satzanzahl im Kopf (Offset 0x06) von 40 auf 41 korrigiert",
          "Zähler für Autowerte im Kopf (Offset 0x49) von 40 auf 41 korrigiert",
          "Primärindex PFLEGE.PX neu aufgebaut", "Sekundärindex PFLEGE.X02/PFLEGE.Y02 neu"}},
        {"NewBlockButNoHeader",
         [](const std::string& db, const std::string& pw) {
             // Written: the new block 4 at the end. Not reached: everything after it.
             fillLastBlock(db, pw);
             const Bytes before = readFile(db);
             changeThenRestore(
                 db, [&] { append(db, pw, 445); }, kIndexes);
             writeAt(db, 0, before);
         },
         [] {
             auto k = keys(10, 400, 10);
             for (int i = 405; i <= 440; i += 5) k.push_back(i);
             return k;
         }(),
         {"Blockzahl im Kopf (Offset 0x0C) von 3 auf 4 korrigiert",
          "Freiliste (Offset 0x4D) neu aufgebaut: 1 freier Block (4)"}},
        {"HeaderButNewBlockNotLinked",
         [](const std::string& db, const std::string& pw) {
             // Written: block 4 and the header. Not reached: block 3's pointer to block 4.
             fillLastBlock(db, pw);
             const Bytes before = readFile(db);
             const std::size_t at = blockOffset(before, 3);
             changeThenRestore(
                 db, [&] { append(db, pw, 445); }, kIndexes);
             writeAt(db, at,
                     Bytes(before.begin() + static_cast<std::ptrdiff_t>(at),
                           before.begin() + static_cast<std::ptrdiff_t>(at + kBlock)));
         },
         [] {
             auto k = keys(10, 400, 10);
             for (int i = 405; i <= 440; i += 5) k.push_back(i);
             return k;
         }(),
         {"Satzanzahl im Kopf (Offset 0x06) von 49 auf 48 korrigiert",
          "Zahl der belegten Blöcke im Kopf (Offset 0x0A) von 4 auf 3 korrigiert",
          "letzter Block im Kopf (Offset 0x10) von 4 auf 3 korrigiert",
          "Freiliste (Offset 0x4D) neu aufgebaut: 1 freier Block (4)"}},
        {"PrimaryIndexMissing",
         [](const std::string& db, const std::string&) {
             fs::remove(fs::path(db).replace_extension(".PX"));
         },
         keys(10, 400, 10),
         {"Primärindex PFLEGE.PX neu aufgebaut (er fehlte)"}},
        {"TableWrittenIndexesNot",
         [](const std::string& db, const std::string& pw) {
             changeThenRestore(
                 db, [&] { append(db, pw, 405); }, kIndexes);
         },
         [] {
             auto k = keys(10, 400, 10);
             k.push_back(405);
             return k;
         }(),
         {"Primärindex PFLEGE.PX neu aufgebaut (er passte nicht zur Tabelle",
          "Sekundärindex PFLEGE.X02/PFLEGE.Y02 neu aufgebaut (er passte nicht zur Tabelle"}},
        {"IndexedFieldEditedSecondaryIndexNot",
         [](const std::string& db, const std::string& pw) {
             changeThenRestore(
                 db,
                 [&] {
                     auto t = openTable(db, pw);
                     ASSERT_TRUE(t);
                     auto row = t->findByKey({Value(200)});
                     ASSERT_TRUE(row.isOk() && row.value());
                     ASSERT_TRUE(t->update(*row.value(), {{1, Value("Zander")}}).isOk());
                 },
                 {"PFLEGE.X02", "PFLEGE.Y02"});
         },
         keys(10, 400, 10),
         {"Sekundärindex PFLEGE.X02/PFLEGE.Y02 neu aufgebaut"}},
        {"SecondaryTreeMissing",
         [](const std::string& db, const std::string&) {
             fs::remove(fs::path(db).replace_extension(".Y02"));
         },
         keys(10, 400, 10),
         {"Sekundärindex PFLEGE.X02/PFLEGE.Y02 neu aufgebaut (PFLEGE.Y02 fehlte)"}},
        {"SplitWithoutTheNextBlocksBackPointer",
         [](const std::string& db, const std::string& pw) {
             // Key 15 splits the full block 1 into 1 and 4; not reached: block 2's pointer
             // back to block 4, and the indexes.
             const Bytes before = readFile(db);
             const std::size_t at = blockOffset(before, 2);
             changeThenRestore(
                 db, [&] { append(db, pw, 15); }, kIndexes);
             writeAt(db, at,
                     Bytes(before.begin() + static_cast<std::ptrdiff_t>(at),
                           before.begin() + static_cast<std::ptrdiff_t>(at + kBlock)));
         },
         [] {
             auto k = keys(10, 400, 10);
             k.insert(k.begin() + 1, 15);
             return k;
         }(),
         {"Verweis auf den vorigen Block in Block 2 korrigiert", "Primärindex PFLEGE.PX neu",
          "Sekundärindex PFLEGE.X02/PFLEGE.Y02 neu"}},
        {"FreeListNamesABlockOfTheChain",
         // A writer that took block 2 from the free list died before the header named the
         // list's new head.
         [](const std::string& db, const std::string&) { putWord(db, 0x4D, 2); },
         keys(10, 400, 10),
         {"Freiliste (Offset 0x4D) neu aufgebaut: kein freier Block"}},
        {"FreeListNamesABlockPastTheEnd",
         [](const std::string& db, const std::string&) { putWord(db, 0x4D, 9); },
         keys(10, 400, 10),
         {"Freiliste (Offset 0x4D) neu aufgebaut: kein freier Block"}},
    };
    return kCrashes;
}

class RepairAfterCrash : public ::testing::TestWithParam<std::tuple<std::size_t, const char*>> {};

TEST_P(RepairAfterCrash, MendsTheTableAndKeepsTheDamagedFamilyAsBackup) {
    const Crash& crash = crashes()[std::get<0>(GetParam())];
    const std::string password = std::get<1>(GetParam());
    test::TempDir dir;
    const std::string db = dir.file("PFLEGE.DB");
    ASSERT_NO_FATAL_FAILURE(createFixture(db, password));
    ASSERT_NO_FATAL_FAILURE(crash.make(db, password));
    ASSERT_FALSE(faults(db, password).empty()) << "the crash left nothing to find";
    const Files damaged = filesIn(dir.path());

    auto repaired = repairTable(disk(), db, {password, ""});
    ASSERT_TRUE(repaired.isOk()) << repaired.status().message();
    const RepairReport& report = repaired.value();
    const std::string lines = joined(report.changes);
    for (const auto& expected : crash.expectedChanges)
        EXPECT_NE(lines.find(expected), std::string::npos) << "missing \"" << expected << "\" in\n"
                                                           << lines;
    EXPECT_TRUE(report.unmendable.empty()) << joined(report.unmendable);

    // The backup holds the damaged family, byte for byte.
    ASSERT_FALSE(report.backupDir.empty());
    EXPECT_EQ(fs::path(report.backupDir).parent_path(), fs::path(dir.path()) / kRepairBackupDir);
    EXPECT_EQ(fs::path(report.backupDir).filename().string().rfind("PFLEGE-", 0), 0u);
    EXPECT_TRUE(filesIn(report.backupDir) == damaged)
        << "the backup differs from the damaged files";

    // Sound, nothing left to repair, every record there.
    EXPECT_EQ(joined(faults(db, password)), "");
    auto again = planRepair(disk(), db, {password, ""});
    ASSERT_TRUE(again.isOk());
    EXPECT_TRUE(again->inOrder()) << joined(again->changes) << joined(again->unmendable);
    std::vector<std::int64_t> stored, numbers;
    {
        auto t = openTable(db, password);
        ASSERT_TRUE(t);
        for (std::size_t row = 0; row < t->recordCount(); ++row) {
            auto rec = t->record(row);
            ASSERT_TRUE(rec.isOk()) << rec.status().message();
            stored.push_back(rec.value()[0].as<std::int64_t>());
        }
    }
    EXPECT_EQ(stored, std::vector<std::int64_t>(crash.keysAfter.begin(), crash.keysAfter.end()));
#ifdef KELMORA_HAVE_PXLIB
    EXPECT_EQ(keysAsPxlibReadsThem(db), stored);
    EXPECT_EQ(recordsAsPxlibCountsThem(dir.file("PFLEGE.X02")), static_cast<int>(stored.size()));
#endif

    // The table takes writes again, and the next automatic number is a new one.
    ASSERT_NO_FATAL_FAILURE(append(db, password, 1000));
    EXPECT_EQ(joined(faults(db, password)), "");
    auto t = openTable(db, password);
    ASSERT_TRUE(t);
    std::set<std::int64_t> lfd;
    for (std::size_t row = 0; row < t->recordCount(); ++row)
        lfd.insert(t->value(row, 3).value().as<std::int64_t>());
    EXPECT_EQ(lfd.size(), t->recordCount()) << "an automatic number was handed out twice";
}

INSTANTIATE_TEST_SUITE_P(Crashes, RepairAfterCrash,
                         ::testing::Combine(::testing::Range<std::size_t>(0, crashes().size()),
                                            ::testing::Values("", "geheim")),
                         [](const auto& p) {
                             return std::string(crashes()[std::get<0>(p.param)].name) +
                                    (*std::get<1>(p.param) ? "Encrypted" : "Plain");
                         });

// ------------------------------------------------------------------ not mendable

struct Unmendable {
    const char* name;
    const char* createdWith;  // password of the fixture
    const char* openedWith;   // password given to the repair
    std::function<void(const std::string& db)> damage;
    const char* expected;  // part of the message
};

const Unmendable kUnmendable[] = {
    {"ChainLoopsBack", "", "",
     [](const std::string& db) { putWord(db, blockOffset(readFile(db), 3), 1); },
     "die Blockkette führt im Kreis"},
    {"RecordsOutOfKeyOrder", "", "",
     [](const std::string& db) {
         const Bytes b = readFile(db);
         const std::size_t first = blockOffset(b, 1) + 6;
         const auto at = [&](std::size_t i) { return b.begin() + static_cast<std::ptrdiff_t>(i); };
         Bytes swapped(at(first + kRecordSize), at(first + 2 * kRecordSize));
         swapped.insert(swapped.end(), at(first), at(first + kRecordSize));
         writeAt(db, first, swapped);
     },
     "nicht in der Reihenfolge des Primärschlüssels"},
    {"UnknownFieldType", "", "", [](const std::string& db) { writeAt(db, 0x78 + 2, {0x30}); },
     "unbekannten Typcode"},
    {"WrongPassword", "geheim", "falsch", [](const std::string&) {}, "Kennwort"},
};

class UnmendableDamage : public ::testing::TestWithParam<Unmendable> {};

TEST_P(UnmendableDamage, IsNamedAndNothingIsWritten) {
    const Unmendable& c = GetParam();
    test::TempDir dir;
    const std::string db = dir.file("PFLEGE.DB");
    ASSERT_NO_FATAL_FAILURE(createFixture(db, c.createdWith));
    c.damage(db);
    const Files damaged = filesIn(dir.path());

    auto repaired = repairTable(disk(), db, {c.openedWith, ""});
    ASSERT_TRUE(repaired.isOk()) << repaired.status().message();
    EXPECT_TRUE(repaired->changes.empty()) << joined(repaired->changes);
    ASSERT_EQ(repaired->unmendable.size(), 1u) << joined(repaired->unmendable);
    EXPECT_NE(repaired->unmendable[0].find(c.expected), std::string::npos)
        << repaired->unmendable[0];
    EXPECT_NE(repaired->unmendable[0].find("PFLEGE"), std::string::npos)
        << "does not name the table: " << repaired->unmendable[0];
    EXPECT_TRUE(repaired->backupDir.empty());
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / kRepairBackupDir));
    EXPECT_TRUE(filesIn(dir.path()) == damaged) << "the family changed";
}

INSTANTIATE_TEST_SUITE_P(Damage, UnmendableDamage, ::testing::ValuesIn(kUnmendable),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TableRepair, MendsWhatItCanAndLeavesTheRestAlone) {
    // Records out of key order and a wrong record count: the count is mended; the primary
    // index, which would have to follow a guessed order, stays as it is.
    test::TempDir dir;
    const std::string db = dir.file("PFLEGE.DB");
    ASSERT_NO_FATAL_FAILURE(createFixture(db, ""));
    kUnmendable[1].damage(db);
    writeAt(db, 0x06, {7, 0, 0, 0});
    const Bytes px = readFile(dir.file("PFLEGE.PX"));

    auto repaired = repairTable(disk(), db, {});
    ASSERT_TRUE(repaired.isOk()) << repaired.status().message();
    EXPECT_EQ(joined(repaired->changes),
              "Satzanzahl im Kopf (Offset 0x06) von 7 auf 40 korrigiert\n");
    ASSERT_EQ(repaired->unmendable.size(), 1u);
    EXPECT_NE(repaired->unmendable[0].find("Primärschlüssels"), std::string::npos);
    EXPECT_FALSE(repaired->backupDir.empty());
    EXPECT_EQ(readFile(dir.file("PFLEGE.PX")), px);
    const std::string left = joined(checkTable(disk(), db, {}));
    EXPECT_NE(left.find("nicht in Schlüsselreihenfolge"), std::string::npos) << left;
    EXPECT_EQ(left.find("Position 0x06"), std::string::npos) << left;
}

TEST(TableRepair, ATableInOrderGetsNoBackup) {
    test::TempDir dir;
    const std::string db = dir.file("PFLEGE.DB");
    ASSERT_NO_FATAL_FAILURE(createFixture(db, "geheim"));
    const Files before = filesIn(dir.path());
    auto repaired = repairTable(disk(), db, {"geheim", ""});
    ASSERT_TRUE(repaired.isOk()) << repaired.status().message();
    EXPECT_TRUE(repaired->inOrder());
    EXPECT_TRUE(repaired->backupDir.empty());
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / kRepairBackupDir));
    EXPECT_TRUE(filesIn(dir.path()) == before);
}

// ------------------------------------------------------------------ a repair that dies

// The fault-injecting file system stops the repair at its n-th write, for every n. Stopped
// before its backup is complete, it must have changed nothing and say so; stopped later, the
// table must read with every record, and a second repair must finish the work.
TEST(TableRepair, AnInterruptedRepairCanBeRunAgain) {
    const Crash& split = crashes()[7];
    ASSERT_STREQ(split.name, "SplitWithoutTheNextBlocksBackPointer");
    int stoppedInBackup = 0, stoppedLater = 0;
    for (long n = 1;; ++n) {
        SCOPED_TRACE("repair stopped at write " + std::to_string(n));
        ASSERT_LT(n, 500) << "the repair never finished";
        test::TempDir dir;
        const std::string db = dir.file("PFLEGE.DB");
        ASSERT_NO_FATAL_FAILURE(createFixture(db, "geheim"));
        // Table blocks, header and all three index files need writing.
        ASSERT_NO_FATAL_FAILURE(split.make(db, "geheim"));
        putWord(db, 0x4D, 3);
        const Files damaged = filesIn(dir.path());

        platform::FaultFileSystem faulty(test::disk(), n);
        auto stopped = repairTable(faulty, db, {"geheim", ""});
        if (stopped.isOk()) {
            EXPECT_FALSE(faulty.tripped());
            break;
        }
        const std::string& why = stopped.status().message();
        EXPECT_NE(why.find("PFLEGE.DB"), std::string::npos) << why;
        if (why.find("Sicherung der Tabellenfamilie") != std::string::npos &&
            why.find("nichts geändert") != std::string::npos) {
            ++stoppedInBackup;
            EXPECT_TRUE(filesIn(dir.path()) == damaged) << "written despite a failed backup";
            continue;
        }
        ++stoppedLater;
        {
            auto t = openTable(db, "geheim");
            ASSERT_TRUE(t);
            EXPECT_EQ(t->recordCount(), split.keysAfter.size());
        }
        auto finished = repairTable(disk(), db, {"geheim", ""});
        ASSERT_TRUE(finished.isOk()) << finished.status().message();
        EXPECT_TRUE(finished->unmendable.empty()) << joined(finished->unmendable);
        EXPECT_EQ(joined(faults(db, "geheim")), "");
    }
    EXPECT_GT(stoppedInBackup, 0);
    EXPECT_GT(stoppedLater, 0);
}

}  // namespace
}  // namespace kelmora::paradox
