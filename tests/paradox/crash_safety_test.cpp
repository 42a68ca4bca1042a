// A process that dies between any two writes leaves every table readable, with the record
// being posted either there whole or absent. The fault-injecting file system stops carrying
// out writes at the n-th one; the test replays a sequence of appends and edits for every n
// and reads the table back from disk.

#include <gtest/gtest.h>

#include <filesystem>

#include "paradox/table.h"
#include "paradox/table_creator.h"
#include "support/fault_file_system.h"
#include "support/temp_dir.h"

namespace kelmora::paradox {
namespace {

namespace fs = std::filesystem;

struct Step {
    bool isEdit;
    int key;
    std::string name;
    std::string memo;
};

std::vector<Step> sequence() {
    std::vector<Step> steps;
    for (int i = 0; i < 24; ++i) {
        // Keys out of order, so that blocks split in the middle of the chain.
        const int key = (i * 7) % 24 + 1;
        std::string memo = i % 3 == 0 ? std::string(3000 + i, 'L') : i % 3 == 1 ? std::string(40 + i, 'k') : "";
        steps.push_back({false, key, "Name " + std::to_string(key), memo});
    }
    for (int key : {3, 9, 17, 24})
        steps.push_back({true, key, "Neu " + std::to_string(key), std::string(500, 'e')});
    return steps;
}

void createFixture(const std::string& path) {
    CreateOptions o;
    o.blockSizeKiB = 1;
    o.keyFields = 1;
    o.sortName = "ascii";
    o.sortCode = 0;
    o.secondary = {{{1}, "", false}};
    ASSERT_TRUE(createTable(realFileSystem(), path,
                            {{"Nr", FieldType::Long, 0}, {"Name", FieldType::Alpha, 60},
                             {"Text", FieldType::Memo, 12}, {"Lfd", FieldType::AutoInc, 0}},
                            o)
                    .isOk());
    // Some records before the sequence, so that it works on a table with history.
    auto t = Table::open(realFileSystem(), path, {}).value();
    for (int k = 100; k < 120; ++k)
        ASSERT_TRUE(t->append({Value(k), Value("Alt " + std::to_string(k)), Value(std::string(k, 'a'))}).isOk());
}

// Runs the sequence until a write fails; returns how many steps completed.
std::size_t replay(FileSystem& fsys, const std::string& path, const std::vector<Step>& steps) {
    auto opened = Table::open(fsys, path, {});
    if (!opened.isOk()) return 0;
    auto& t = *opened.value();
    std::size_t done = 0;
    for (const auto& s : steps) {
        if (s.isEdit) {
            auto row = t.findByKey({Value(s.key)});
            if (!row.isOk() || !row.value()) return done;
            if (!t.update(*row.value(), {{1, Value(s.name)}, {2, Value(s.memo)}}).isOk()) return done;
        } else if (!t.append({Value(s.key), Value(s.name), Value(s.memo)}).isOk()) {
            return done;
        }
        ++done;
    }
    return done;
}

TEST(CrashSafety, EveryInterruptedWriteLeavesAReadableTable) {
    const auto steps = sequence();
    long totalWrites = 0;
    {
        test::TempDir dir;
        const std::string path = dir.file("PFLEGE.DB");
        createFixture(path);
        test::FaultFileSystem counting(-1);
        ASSERT_EQ(replay(counting, path, steps), steps.size());
        totalWrites = counting.writes();
    }
    ASSERT_GT(totalWrites, 50);

    for (long n = 1; n <= totalWrites; ++n) {
        SCOPED_TRACE("process stopped at write " + std::to_string(n));
        test::TempDir dir;
        const std::string path = dir.file("PFLEGE.DB");
        createFixture(path);
        test::FaultFileSystem faulty(n);
        const std::size_t completed = replay(faulty, path, steps);
        ASSERT_LT(completed, steps.size());

        // What the disk holds now must open and read completely.
        auto opened = Table::open(realFileSystem(), path, {});
        ASSERT_TRUE(opened.isOk()) << opened.status().message();
        const Table& t = *opened.value();
        std::map<std::int64_t, std::pair<std::string, std::string>> stored;
        for (std::size_t row = 0; row < t.recordCount(); ++row) {
            auto rec = t.record(row);
            ASSERT_TRUE(rec.isOk()) << rec.status().message();
            const auto& v = rec.value();
            const std::string memo = v[2].isNull() ? "" : v[2].as<std::string>();
            ASSERT_TRUE(stored.emplace(v[0].as<std::int64_t>(), std::make_pair(v[1].as<std::string>(), memo)).second)
                << "duplicate key";
        }
        // Steps before the interrupted one are all there; the interrupted one is whole or absent.
        std::map<int, std::pair<std::string, std::string>> expectedDone, expectedPending;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const auto& s = steps[i];
            if (i < completed)
                expectedDone[s.key] = {s.name, s.memo};
            else if (i == completed)
                expectedPending[s.key] = {s.name, s.memo};
        }
        for (const auto& [key, value] : expectedDone) {
            ASSERT_TRUE(stored.count(key)) << "completed step lost: key " << key;
            // An interrupted edit may already show its new values, whole.
            if (expectedPending.count(key) && stored[key] == expectedPending[key]) continue;
            EXPECT_EQ(stored[key], value) << "key " << key;
        }
        for (const auto& [key, value] : expectedPending) {
            if (!stored.count(key) || expectedDone.count(key)) continue;
            EXPECT_EQ(stored[key], value) << "interrupted append of key " << key << " is torn";
        }
        for (int k = 100; k < 120; ++k) EXPECT_TRUE(stored.count(k)) << "old record " << k << " lost";
    }
}

}  // namespace
}  // namespace kelmora::paradox
